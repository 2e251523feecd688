// The trend row of the confirmed-request exchange and its invoke-id counter (first value 200).
#pragma once

#include "exchange/exchange.hpp"

namespace pq_bacnet::trend {

extern exchange::InvokeCounter TREND_INVOKE_ID;
// TREND_INVOKE_ID, 6 s, a 6 s receive time-out set before sending.
extern const exchange::Row kTrendRow;

}  // namespace pq_bacnet::trend
