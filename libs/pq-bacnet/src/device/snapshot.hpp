// Snapshots of the whole device, as the device's thread publishes them.
#pragma once

#include <cstdint>
#include <span>

#include "points.hpp"
#include "pq_bacnet/device.hpp"

namespace pq_bacnet::device {

SimSnapshot make_snapshot(std::uint32_t device_id, std::uint16_t port, std::span<const SimObj> points);

}  // namespace pq_bacnet::device
