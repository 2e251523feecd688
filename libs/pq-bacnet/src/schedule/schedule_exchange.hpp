// The schedule row of the confirmed-request exchange and its invoke-id counter (first value 250).
#pragma once

#include "exchange/exchange.hpp"

namespace pq_bacnet::schedule {

extern exchange::InvokeCounter SCHED_INVOKE_ID;
// SCHED_INVOKE_ID, 6 s, a 6 s receive time-out set before sending.
extern const exchange::Row kScheduleRow;

}  // namespace pq_bacnet::schedule
