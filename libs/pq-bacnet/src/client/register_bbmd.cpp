// Foreign-device registration: one Register-Foreign-Device datagram, nothing awaited.
#include <chrono>
#include <string>

#include <bacnet/bvlc.hpp>
#include <bacnet/endpoint.hpp>
#include <bacnet/udp_socket.hpp>

#include "pq_bacnet/client.hpp"

namespace pq_bacnet::client {

namespace {

using namespace std::chrono_literals;

std::string io_error(const std::string& system_text) { return "I/O error: " + system_text; }

// The data link of a BACnet/IP node: 0.0.0.0 on a port the system chooses, broadcast on,
// receives bounded to 100 ms.
tv::TextResult<bacnet::UdpSocket> open_datalink() {
  auto socket = bacnet::UdpSocket::bind_any_ipv4(0);
  if (!socket) return socket;
  if (auto r = socket->set_broadcast(true); !r) return tv::unexpected(std::move(r.error()));
  if (auto r = socket->set_receive_timeout(100ms); !r) return tv::unexpected(std::move(r.error()));
  return socket;
}

}  // namespace

Outcome<void> register_bbmd(const std::string& bbmd_ip, std::uint16_t bbmd_port, std::uint16_t ttl) {
  auto link = open_datalink();
  if (!link) return tv::unexpected(ProtocolError::connection_failed("Datalink: " + io_error(link.error())));
  auto bbmd = bacnet::Endpoint::parse(bbmd_ip + ":" + std::to_string(bbmd_port));
  if (!bbmd) return tv::unexpected(ProtocolError::invalid_config("Invalid BBMD addr: " + bbmd.error()));
  if (auto sent = link->send_to(*bbmd, bacnet::encode_register_foreign_device(ttl)); !sent)
    return tv::unexpected(ProtocolError::protocol("BBMD registration: " + io_error(sent.error())));
  return {};
}

}  // namespace pq_bacnet::client
