// The frame every answer of the simulated device goes out in.
#pragma once

#include <bacnet/error.hpp>

namespace pq_bacnet::device {

// 0x81 0x0A length, 0x01 0x00, then the APDU.
[[nodiscard]] bacnet::Result<bacnet::Bytes> wrap_apdu_unicast(bacnet::ByteSpan apdu);

}  // namespace pq_bacnet::device
