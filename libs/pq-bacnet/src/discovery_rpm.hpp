// One ReadPropertyMultiple of one object on a socket of its own: the part that Device
// inspection and object properties share.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <bacnet/endpoint.hpp>
#include <bacnet/services/read_property_multiple.hpp>

#include "exchange/exchange.hpp"
#include "pq_bacnet/discovery.hpp"

namespace pq_bacnet::discovery {

// Discovery's row of the exchange: invoke id given by the caller, 6 s, Complex-ACK only.
extern const exchange::Row kDiscoveryRow;

}  // namespace pq_bacnet::discovery

namespace pq_bacnet::discovery::detail {

Outcome<std::vector<bacnet::ReadAccessResult>> read_properties(const bacnet::Endpoint& target, bacnet::ObjectId object,
                                                               std::span<const std::uint32_t> properties,
                                                               std::uint8_t invoke_id);

}  // namespace pq_bacnet::discovery::detail
