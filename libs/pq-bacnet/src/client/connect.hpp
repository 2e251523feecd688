// The steps of BacnetClient::connect (connect.cpp), each one task on the blocking pool, and
// the socket they hand to the client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include <bacnet/endpoint.hpp>
#include <bacnet/udp_socket.hpp>

#include "pq_bacnet/client.hpp"
#include "pq_bacnet/outcome.hpp"

namespace pq_bacnet::client {

// The connection's socket, shared by the client and every exchange running with it; each
// exchange holds `mutex` throughout.
struct SharedSocket {
  explicit SharedSocket(bacnet::UdpSocket s) : socket(std::move(s)) {}
  std::mutex mutex;
  bacnet::UdpSocket socket;
  std::size_t max_apdu = 0;  // the device's maximum APDU once read (under `mutex`); 0 before
};

// "{ip}:{port}" as a numeric socket address; InvalidConfig "Invalid address '{text}': {reason}".
Outcome<bacnet::Endpoint> parse_target(const types::BacnetConfig& config);
// 0.0.0.0 on a port the system chooses; ConnectionFailed "Socket bind: {}".
Outcome<std::shared_ptr<SharedSocket>> bind_socket();
// One ReadProperty of the Device object's Object_Identifier, 3 s; ConnectionFailed
// "No BACnet response from {target} (device {id}) within 3s: {why}".
Outcome<void> probe(SharedSocket& socket, const bacnet::Endpoint& target, std::uint32_t device_id);

}  // namespace pq_bacnet::client
