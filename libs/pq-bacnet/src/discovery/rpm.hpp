// Discovery's row of the exchange, and one ReadPropertyMultiple of one object on a socket of
// its own: the part that Device inspection and object properties share (rpm.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <bacnet/endpoint.hpp>
#include <bacnet/services/read_property_multiple.hpp>
#include <bacnet/udp_socket.hpp>

#include "exchange/exchange.hpp"
#include "pq_bacnet/outcome.hpp"

namespace pq_bacnet::discovery {

inline constexpr std::uint8_t kInspectInvokeId = 3;
inline constexpr std::uint8_t kPropertiesInvokeId = 2;

// Invoke id given by the caller, 6 s deadline, Complex-ACK only.
extern const exchange::Row kDiscoveryRow;

// The exchange on kDiscoveryRow. The socket's receive time-out is the caller's.
Outcome<bacnet::Bytes> send_confirmed_request(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                              std::uint8_t invoke_id, std::uint8_t service_choice,
                                              bacnet::ByteSpan service_request);

// Binds 0.0.0.0:0 with a 6 s receive time-out, asks for `properties` of `object`, decodes the answer.
Outcome<std::vector<bacnet::ReadAccessResult>> read_properties(const bacnet::Endpoint& target, bacnet::ObjectId object,
                                                               std::span<const std::uint32_t> properties,
                                                               std::uint8_t invoke_id);

}  // namespace pq_bacnet::discovery
