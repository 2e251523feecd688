// start() and the handle of a running device.
#include <pthread.h>

#include <memory>
#include <string>
#include <utility>

#include <bacnet/object_id.hpp>

#include "held_ports.hpp"
#include "inner.hpp"
#include "pq_bacnet/device.hpp"
#include "run_loop.hpp"

namespace pq_bacnet::device {

namespace {

using namespace std::chrono_literals;

// Becomes the socket's receive timeout, which bounds how long one pass of the loop blocks.
constexpr auto kReceiveWait = 250ms;
// How long a device started on a stopping device's port waits for that port.
constexpr auto kPortReleaseWait = 500ms;
// A Linux thread name takes at most 16 bytes including the terminator, so longer names are cut to
// 15 characters.
constexpr std::size_t kMaxThreadNameBytes = 15;

// Takes ownership of the LoopArgs that spawn_detached handed over. The moved-from args are freed
// when this returns.
void* thread_main(void* raw) {
  std::unique_ptr<LoopArgs> args(static_cast<LoopArgs*>(raw));
  const std::string name(kThreadName.substr(0, kMaxThreadNameBytes));
  (void)pthread_setname_np(pthread_self(), name.c_str());  // a name is no reason to fail
  run_loop(std::move(*args));
  return nullptr;
}

// The args are released only after pthread_create succeeds. On failure the unique_ptr still owns
// and frees them. The thread is detached, so its end is seen through Inner's finished flag, not a
// join.
tv::TextResult<void> spawn_detached(std::unique_ptr<LoopArgs> args) {
  pthread_t thread{};
  const int rc = pthread_create(&thread, nullptr, &thread_main, args.get());
  if (rc != 0) return tv::unexpected(bacnet::os_error_text(rc));
  (void)args.release();  // the thread owns it now
  pthread_detach(thread);
  return {};
}

// Port 0 skips the wait. Any other port waits up to kPortReleaseWait for a stopping device to give
// it back. A failed receive-buffer resize is ignored.
tv::TextResult<bacnet::UdpSocket> bind_device_socket(std::uint16_t port) {
  if (port != 0) HeldPorts::instance().wait_for_release(port, kPortReleaseWait);
  auto socket = bacnet::UdpSocket::bind_any_ipv4_or_ephemeral(port);
  if (!socket) return tv::unexpected("Sim socket bind: " + socket.error());
  (void)socket->set_receive_buffer(bacnet::kBurstReceiveBufferSize);  // requests from many clients at once
  return std::move(*socket);
}

}  // namespace

// Checks run before anything is bound: the id, then the points, then the socket and its timeout.
// The port kept is the one actually bound, so asking for 0 reports the port the system chose.
tv::TextResult<SimDevice> start(std::uint32_t device_id, std::uint16_t port, std::uint16_t vendor_id,
                                std::vector<SimPointDef> points, SnapshotCallback on_snapshot, WriteCallback on_write) {
  if (device_id > bacnet::kMaxInstance)
    return tv::unexpected("Device id " + std::to_string(device_id) + " is above " +
                          std::to_string(bacnet::kMaxInstance) + ", the largest BACnet device instance");
  if (auto why = refuse_points(points, device_id)) return tv::unexpected(std::move(*why));

  auto socket = bind_device_socket(port);
  if (!socket) return tv::unexpected(std::move(socket.error()));
  if (auto r = socket->set_receive_timeout(kReceiveWait); !r) return tv::unexpected("set_read_timeout: " + r.error());
  const auto local = socket->local_endpoint();
  // A zero-length endpoint means the local address query failed, and errno gives the reason.
  if (local.length == 0) return tv::unexpected("local_addr: " + bacnet::os_error_text(errno));

  auto channel = std::make_shared<CommandChannel>();
  auto inner = std::make_shared<detail::Inner>(device_id, local.port(), CommandSender(channel));
  auto args = std::make_unique<LoopArgs>(LoopArgs{
      inner, channel, std::move(*socket), DeviceState{{device_id, vendor_id}, make_points(points), {}, local.port()},
      std::move(on_snapshot), std::move(on_write)});
  // Registered before the thread exists, because finish removes it. Added afterwards, a thread
  // that ended quickly could leave a stale entry.
  HeldPorts::instance().add(inner.get());
  if (auto spawned = spawn_detached(std::move(args)); !spawned) {
    HeldPorts::instance().remove(inner.get());
    return tv::unexpected("spawn device thread: " + spawned.error());
  }
  return SimDevice(std::move(inner));
}

SimDevice::SimDevice(std::shared_ptr<detail::Inner> inner) : inner_(std::move(inner)) {}
SimDevice::SimDevice(SimDevice&&) noexcept = default;

// Stops the device this handle holds before taking the other's. Assigning a handle to itself
// changes nothing.
SimDevice& SimDevice::operator=(SimDevice&& other) noexcept {
  if (this != &other) {
    stop();
    inner_ = std::move(other.inner_);
  }
  return *this;
}

// Only signals the thread; it does not wait for it to finish.
SimDevice::~SimDevice() { stop(); }

bool SimDevice::is_running() const { return inner_ && inner_->running.load(std::memory_order_relaxed); }

// Clears the running flag and drops the sender under the mutex, so later set_value and set_bool
// calls send nothing.
void SimDevice::stop() {
  if (!inner_) return;
  inner_->running.store(false, std::memory_order_relaxed);
  std::lock_guard lock(inner_->command_sender_mutex);
  inner_->command_sender.reset();
}

// Queued only; the thread applies the value when it next drains commands.
void SimDevice::set_value(std::string_view key, double value) {
  if (!inner_) return;
  std::lock_guard lock(inner_->command_sender_mutex);
  if (inner_->command_sender) inner_->command_sender->send(SetValue{std::string(key), value});
}

void SimDevice::set_bool(std::string_view key, bool active) {
  if (!inner_) return;
  std::lock_guard lock(inner_->command_sender_mutex);
  if (inner_->command_sender) inner_->command_sender->send(SetBool{std::string(key), active});
}

// A moved-from handle reports 0 for the id and port.
std::uint32_t SimDevice::device_id() const { return inner_ ? inner_->device_id : 0; }
std::uint16_t SimDevice::port() const { return inner_ ? inner_->port : 0; }

// True at once for a moved-from handle. Otherwise it waits up to `limit`, and the predicate also
// covers a device that finished before the call.
bool SimDevice::wait_finished(std::chrono::milliseconds limit) const {
  if (!inner_) return true;
  std::unique_lock lock(inner_->finished_mutex);
  return inner_->finished_cv.wait_for(lock, limit, [&] { return inner_->finished; });
}

}  // namespace pq_bacnet::device
