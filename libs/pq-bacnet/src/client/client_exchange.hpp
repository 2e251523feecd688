// The client's row of the confirmed-request exchange and its invoke-id counter (first value 0),
// shared by every client: the probe, tag reads and writes.
#pragma once

#include "exchange/exchange.hpp"

namespace pq_bacnet::client {

extern exchange::InvokeCounter NEXT_INVOKE_ID;
// NEXT_INVOKE_ID; the deadline is the caller's (3 s probe, 6 s read and write).
extern const exchange::Row kClientRow;

}  // namespace pq_bacnet::client
