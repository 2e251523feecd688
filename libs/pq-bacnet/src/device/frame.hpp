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

// An answer's frame is built in one buffer, headers in place: begin_unicast_frame replaces what
// `out` holds with 0x81 0x0A, two length octets and the network header 0x01 0x00 (with
// `through`, the source network address of a request that came through a router, the header
// names it as the destination); the APDU is appended to that, and end_unicast_frame sets the
// length.
bacnet::Result<void> begin_unicast_frame(bacnet::Bytes& out,
                                         const std::optional<bacnet::NetworkAddress>& through = std::nullopt);
// Fails when the frame is longer than a BVLC length can say.
bacnet::Result<void> end_unicast_frame(bacnet::Bytes& out);

}  // namespace pq_bacnet::device
