// decode_npdu into a header the caller already holds (private to the library): the datagram
// filter fills its result's header in place rather than moving one in.
#pragma once

#include "bacnet/npdu.hpp"

namespace bacnet::detail {

// As decode_npdu; `npdu` starts as a default Npdu.
Result<void> decode_npdu_into(ByteSpan data, Npdu& npdu);

}  // namespace bacnet::detail
