// The BACnet client of one device: connect with a probe, read a tag list with ReadPropertyMultiple
// (as many requests as the device's maximum APDU needs), write one tag with WriteProperty; and
// foreign-device registration.
//
// The asynchronous operations hand every socket operation to the runtime's blocking pool; the
// *_blocking functions are the same work for callers already on that pool.
//
//   auto client = co_await BacnetClient::connect(runtime, config);   // the probe included
//   if (!client) return client.error().display();                   // "Connection failed: ..."
//   auto values = co_await client->read(runtime, tags);              // tag name -> number
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>
#include <bacnet/endpoint.hpp>
#include <bacnet/error.hpp>

#include "pq_bacnet/outcome.hpp"
#include "pq_bacnet/types.hpp"

namespace rt {
class Runtime;
}
namespace pq_bacnet::exchange {
struct Refusal;
}

namespace pq_bacnet::client {

// The connection's socket with the lock every exchange holds throughout.
struct SharedSocket;

using ReadMap = std::map<std::string, double>;

inline constexpr std::chrono::milliseconds kProbeDeadline{3000};
inline constexpr std::chrono::milliseconds kProbeReceiveTimeout{500};
inline constexpr std::chrono::milliseconds kRequestDeadline{6000};
inline constexpr std::chrono::milliseconds kRequestReceiveTimeout{6000};

// Marks a client as out of service. Shared by every copy of one client, so whoever holds a
// token can stop further requests without holding the client itself.
class RetireToken {
 public:
  RetireToken() = default;
  void retire() const {
    if (flag_) flag_->store(true);
  }
  bool retired() const { return flag_ && flag_->load(); }

 private:
  friend class BacnetClient;
  explicit RetireToken(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
  std::shared_ptr<std::atomic<bool>> flag_;
};

class BacnetClient {
 public:
  using Context = rt::Runtime;  // whose blocking pool runs the socket work
  using Config = types::BacnetConfig;
  using Tag = types::BacnetObject;
  using Value = types::BacnetValue;

  // Parse "{ip}:{port}", bind 0.0.0.0:0, probe the Device object `device_id` (3 s).
  [[nodiscard]] static asio::awaitable<Outcome<BacnetClient>> connect(rt::Runtime& runtime, types::BacnetConfig config);
  // Tag name -> number; tags of unknown object type are left out. A read whose answer might not
  // fit 480 octets, or that the device aborts as too large, reads the device's
  // Max_APDU_Length_Accepted (once per connection) and is cut to fit it; a request the device
  // still aborts as too large is sent again in halves.
  [[nodiscard]] asio::awaitable<Outcome<ReadMap>> read(rt::Runtime& runtime,
                                                       std::vector<types::BacnetObject> tags) const;
  [[nodiscard]] asio::awaitable<Outcome<void>> write(rt::Runtime& runtime, types::BacnetObject tag,
                                                     types::BacnetValue value) const;

  static Outcome<BacnetClient> connect_blocking(const types::BacnetConfig& config);
  Outcome<ReadMap> read_blocking(const std::vector<types::BacnetObject>& tags) const;
  Outcome<void> write_blocking(const types::BacnetObject& tag, const types::BacnetValue& value) const;

  const bacnet::Endpoint& target() const { return target_; }
  std::uint16_t local_port() const;

  // After retire() no request goes out on this client (its copies included): reads and writes
  // fail with NotConnected.
  RetireToken retire_token() const { return RetireToken(retired_); }
  bool retired() const { return retired_->load(); }

 private:
  BacnetClient(bacnet::Endpoint target, std::uint32_t device_id, std::shared_ptr<SharedSocket> socket);
  Outcome<bacnet::Bytes> confirmed(std::uint8_t service, const bacnet::Bytes& request,
                                   std::optional<exchange::Refusal>* refusal = nullptr) const;
  // The device's maximum APDU: as read before on this connection; read from its
  // Max_APDU_Length_Accepted (480 when it refuses the property) and kept.
  std::optional<std::size_t> known_max_apdu() const;
  Outcome<std::size_t> read_max_apdu() const;

  bacnet::Endpoint target_;
  std::uint32_t device_id_ = 0;
  std::shared_ptr<SharedSocket> socket_;
  std::shared_ptr<std::atomic<bool>> retired_;
};

// One Register-Foreign-Device datagram to "{bbmd_ip}:{bbmd_port}"; blocking, nothing awaited.
Outcome<void> register_bbmd(const std::string& bbmd_ip, std::uint16_t bbmd_port, std::uint16_t ttl);

}  // namespace pq_bacnet::client
