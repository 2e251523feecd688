// The frame every answer of the simulated device goes out in, and which requests it answers.
#pragma once

#include <optional>

#include <bacnet/error.hpp>
#include <bacnet/npdu.hpp>

namespace pq_bacnet::device {

// Whether a request with this network header is for the device: the device is on no numbered
// network of its own, so a destination network other than the global broadcast is a router's
// to deliver. A source network must name one node on a network, or the answer could not
// reach it.
bool for_this_device(const bacnet::Npdu& request);

// 0x81 0x0A length, 0x01 0x00, then the APDU; with `through`, the source network address of a
// request that came through a router, the network header names it as the destination.
[[nodiscard]] bacnet::Result<bacnet::Bytes> wrap_apdu_unicast(
    bacnet::ByteSpan apdu, const std::optional<bacnet::NetworkAddress>& through = std::nullopt);

}  // namespace pq_bacnet::device
