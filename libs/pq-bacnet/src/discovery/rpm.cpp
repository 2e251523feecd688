/*
 * Sends confirmed requests with discovery's exchange settings and reads several properties of one
 * object in a single ReadPropertyMultiple. read_properties opens a fresh socket on each call and
 * builds one access specification that lists every requested property. It sends that specification
 * through send_confirmed_request and decodes the acknowledgement into read-access results. A
 * failure at each stage becomes its own ProtocolError kind with a prefix naming the stage (bind,
 * time-out, encode, exchange, decode).
 */
#include "discovery/rpm.hpp"

#include <chrono>

#include <bacnet/apdu.hpp>

namespace pq_bacnet::discovery {

using namespace std::chrono_literals;

const exchange::Row kDiscoveryRow{
    nullptr, 6000ms, std::nullopt, false, "Send: ", "Recv: ", "BACnet confirmed request timeout for "};

Outcome<bacnet::Bytes> send_confirmed_request(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                              std::uint8_t invoke_id, std::uint8_t service_choice,
                                              bacnet::ByteSpan service_request) {
  return exchange::send_confirmed(kDiscoveryRow, socket, target, {service_choice, service_request, invoke_id, {}});
}

Outcome<std::vector<bacnet::ReadAccessResult>> read_properties(const bacnet::Endpoint& target, bacnet::ObjectId object,
                                                               std::span<const std::uint32_t> properties,
                                                               std::uint8_t invoke_id) {
  auto bound = bacnet::UdpSocket::bind_any_ipv4(0);
  if (!bound) return tv::unexpected(ProtocolError::connection_failed("Socket bind: " + bound.error()));
  bacnet::UdpSocket socket = std::move(*bound);
  // A failed time-out setting is reported as a protocol error, while a failed bind is a connection
  // error, so callers that branch on the kind see the two apart.
  if (auto r = socket.set_receive_timeout(std::chrono::seconds(6)); !r)
    return tv::unexpected(ProtocolError::protocol("Set timeout: " + r.error()));

  bacnet::ReadAccessSpecification spec{object, {}};
  // No array index is given, so each property is asked for whole, in the order of `properties`.
  for (auto p : properties) spec.properties.push_back({p, std::nullopt});
  // A span of exactly one specification, so the request never names more than this one object.
  auto request = bacnet::encode_read_property_multiple_request(std::span(&spec, 1));
  if (!request) return tv::unexpected(ProtocolError::read_failed("RPM encode: " + request.error().message));

  auto ack =
      send_confirmed_request(socket, target, invoke_id, bacnet::confirmed_service::read_property_multiple, *request);
  if (!ack) return tv::unexpected(std::move(ack.error()));

  auto results = bacnet::decode_read_property_multiple_ack(*ack);
  if (!results) return tv::unexpected(ProtocolError::read_failed("RPM response decode: " + results.error().message));
  return std::move(*results);
}

}  // namespace pq_bacnet::discovery
