// Connecting: parse the address, bind the client's socket, probe the Device object.
#include "client/connect.hpp"

#include <mutex>
#include <string>
#include <utility>

#include <bacnet/apdu.hpp>
#include <bacnet/property.hpp>
#include <bacnet/services/read_property.hpp>
#include <rt/spawn_blocking.hpp>

#include "client/client_exchange.hpp"
#include "joined.hpp"

namespace pq_bacnet::client {

using bacnet::ObjectId;
using pq_bacnet::detail::joined;

// The text is the address, a colon and the decimal port; the parse alone decides whether it is a
// valid numeric address.
Outcome<bacnet::Endpoint> parse_target(const types::BacnetConfig& config) {
  const std::string text = config.ip + ":" + std::to_string(config.port);
  auto target = bacnet::Endpoint::parse(text);
  if (!target)
    return tv::unexpected(ProtocolError::invalid_config("Invalid address '" + text + "': " + target.error()));
  return std::move(*target);
}

Outcome<std::shared_ptr<SharedSocket>> bind_socket() {
  // Port 0 lets the system choose the local port.
  auto socket = bacnet::UdpSocket::bind_any_ipv4(0);
  if (!socket) return tv::unexpected(ProtocolError::connection_failed("Socket bind: " + socket.error()));
  return std::make_shared<SharedSocket>(std::move(*socket));
}

Outcome<void> probe(SharedSocket& shared, const bacnet::Endpoint& target, std::uint32_t device_id) {
  auto attempt = [&]() -> Outcome<void> {
    // The lock is held through the whole exchange, so no other request can use the socket between
    // the send and the answer.
    std::lock_guard lock(shared.mutex);
    if (auto r = shared.socket.set_receive_timeout(kProbeReceiveTimeout); !r)
      return tv::unexpected(ProtocolError::protocol("Set timeout: " + r.error()));
    auto request = bacnet::encode_read_property_request(bacnet::ReadPropertyRequest{
        ObjectId{bacnet::object_type::device, device_id}, bacnet::property::object_identifier, {}});
    if (!request) return tv::unexpected(ProtocolError::connection_failed("Probe encode: " + request.error().message));
    auto answer = exchange::send_confirmed(
        kClientRow, shared.socket, target,
        exchange::Request{bacnet::confirmed_service::read_property, *request, std::nullopt, kProbeDeadline});
    if (!answer) return tv::unexpected(std::move(answer.error()));
    return {};
  };
  auto r = attempt();
  // Every failure of the attempt, including setting the timeout and encoding, is reported as
  // ConnectionFailed with its own text appended.
  if (!r)
    return tv::unexpected(ProtocolError::connection_failed("No BACnet response from " + target.to_string() +
                                                           " (device " + std::to_string(device_id) +
                                                           ") within 3s: " + r.error().display()));
  return {};
}

// Parsing, binding and probing run in order on the calling thread, and the first failure is
// returned; a client exists only after the device answered.
Outcome<BacnetClient> BacnetClient::connect_blocking(const types::BacnetConfig& config) {
  auto target = parse_target(config);
  if (!target) return tv::unexpected(std::move(target.error()));
  auto socket = bind_socket();
  if (!socket) return tv::unexpected(std::move(socket.error()));
  if (auto p = probe(**socket, *target, config.device_id); !p) return tv::unexpected(std::move(p.error()));
  return BacnetClient(std::move(*target), config.device_id, std::move(*socket));
}

// Work handed to the pool is a named local in each coroutine: GCC 12 destroys some temporaries of
// a co_await expression twice.
asio::awaitable<Outcome<BacnetClient>> BacnetClient::connect(rt::Runtime& runtime, types::BacnetConfig config) {
  auto target = parse_target(config);
  if (!target) co_return tv::unexpected(std::move(target.error()));
  // Binding runs on the blocking pool, as the probe does below.
  auto bind_work = [] { return bind_socket(); };
  auto socket = joined(co_await rt::spawn_blocking(runtime, bind_work));
  if (!socket) co_return tv::unexpected(std::move(socket.error()));
  // The task holds its own shared_ptr to the socket and a copy of the target, so both outlive the
  // coroutine's locals while the probe runs.
  auto probe_work = [shared = *socket, t = *target, id = config.device_id] { return probe(*shared, t, id); };
  auto probed = joined(co_await rt::spawn_blocking(runtime, probe_work));
  if (!probed) co_return tv::unexpected(std::move(probed.error()));
  // The target and socket move into the client only once the probe has succeeded.
  co_return BacnetClient(std::move(*target), config.device_id, std::move(*socket));
}

}  // namespace pq_bacnet::client
