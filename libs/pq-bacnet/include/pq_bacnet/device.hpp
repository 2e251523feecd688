// The simulated BACnet/IP device: built from point definitions, it runs on a thread of its own
// ("bacnet-sim-device"), generates each point's value once a second until the point is written,
// answers Who-Is, ReadProperty, ReadPropertyMultiple, WriteProperty and SubscribeCOV, and reports
// through two callbacks that run on its thread.
//
//   auto device = pq_bacnet::device::start(100, 47808, 0, points, on_snapshot, on_write);
//   if (!device) return device.error();   // the text the page shows
//   device->set_value("sat", 21.5);       // queued; shows in the callbacks only
//   device->stop();                       // returns at once; the thread ends within ~250 ms
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>
#include <tv/expected.hpp>

#include "pq_bacnet/device_types.hpp"

namespace pq_bacnet::device {

// The thread's name; the system gets its first 15 bytes, all Linux keeps.
inline constexpr std::string_view kThreadName = "bacnet-sim-device";

struct SimSnapPoint {
  std::string key;
  std::string label;
  std::string object_type;  // camel-case name
  std::uint32_t object_instance = 0;
  std::optional<std::string> unit;
  double value = 0.0;
  std::string display;
  bool writable = false;
  bool is_bool = false;  // "kind": "bool" or "analog"
  std::uint32_t decimals = 0;
  std::optional<double> min;
  std::optional<double> max;
};

struct SimSnapshot {
  std::uint32_t device_id = 0;
  std::uint16_t port = 0;  // the port actually bound
  bool running = true;
  std::vector<SimSnapPoint> points;  // in definition order
};

// Keys in field order ("kind" in place of is_bool); a value that is not finite is null.
nlohmann::ordered_json to_json(const SimSnapPoint& point);
nlohmann::ordered_json to_json(const SimSnapshot& snapshot);

// Both run on the device's thread and hold it up while they run.
using SnapshotCallback = std::function<void(SimSnapshot)>;
using WriteCallback = std::function<void(const std::string& key, double value)>;

namespace detail {
struct Inner;
}

// The handle of a running device. Dropping it stops the device, as stop() does.
class SimDevice {
 public:
  SimDevice(SimDevice&&) noexcept;
  SimDevice& operator=(SimDevice&&) noexcept;
  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;
  ~SimDevice();

  bool is_running() const;
  // Clears the running flag and closes the command channel; does not wait for the thread.
  void stop();
  // Queued for the thread; a key that names no point changes nothing and calls no callback.
  void set_value(std::string_view key, double value);
  void set_bool(std::string_view key, bool active);

  std::uint32_t device_id() const;
  std::uint16_t port() const;
  // Waits at most `limit` for the thread to have closed its socket and ended.
  bool wait_finished(std::chrono::milliseconds limit) const;

 private:
  friend tv::TextResult<SimDevice> start(std::uint32_t, std::uint16_t, std::uint16_t, std::vector<SimPointDef>,
                                         SnapshotCallback, WriteCallback);
  explicit SimDevice(std::shared_ptr<detail::Inner> inner);
  std::shared_ptr<detail::Inner> inner_;
};

// Binds 0.0.0.0:port (an ephemeral port when that is taken, after waiting up to 500 ms for a
// stopping device of this process to let go of it) and starts the device's thread. Fails with
// "Sim socket bind: {}", "set_read_timeout: {}", "local_addr: {}", "spawn device thread: {}",
// or a text naming a device id or point the device cannot serve; the callbacks are then never
// called. `vendor_id` is the one the I-Am and the Device object give.
tv::TextResult<SimDevice> start(std::uint32_t device_id, std::uint16_t port, std::uint16_t vendor_id,
                                std::vector<SimPointDef> points, SnapshotCallback on_snapshot, WriteCallback on_write);

}  // namespace pq_bacnet::device
