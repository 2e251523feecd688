// Device inspection's request and the folding of its answer (inspection.cpp).
#pragma once

#include <cstdint>
#include <span>

#include <bacnet/services/read_property_multiple.hpp>

#include "pq_bacnet/discovery_types.hpp"

namespace pq_bacnet::discovery {

// The twenty Device properties of one inspection, in request order.
std::span<const std::uint32_t> inspection_properties();
types::DeviceInspection inspection_from_ack(std::uint32_t device_instance,
                                            std::span<const bacnet::ReadAccessResult> results);

}  // namespace pq_bacnet::discovery
