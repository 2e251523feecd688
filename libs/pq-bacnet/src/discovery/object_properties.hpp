// The object-properties request and the folding of its answer (object_properties.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <bacnet/services/read_property_multiple.hpp>

#include "pq_bacnet/discovery_types.hpp"

namespace pq_bacnet::discovery {

// The twelve properties of one object-properties read, in request order.
std::span<const std::uint32_t> object_properties();
// One detail per read-access result of the answer.
std::vector<types::BacnetObjectDetail> details_from_ack(std::span<const bacnet::ReadAccessResult> results);

}  // namespace pq_bacnet::discovery
