/*
 * Binds trend-log requests to a row of their own in the shared confirmed-request exchange. The row
 * holds the trend invoke-id counter, its time-outs, a flag and the prefixes put before send,
 * receive and time-out errors. Both trend requests go through send_confirmed_request, which passes
 * that row to the exchange.
 */
#include "trend/trend_exchange.hpp"

#include "pq_bacnet/trend.hpp"

namespace pq_bacnet::trend {

using namespace std::chrono_literals;

// Counts this row's invoke ids from 200, apart from the counters of other rows.
exchange::InvokeCounter TREND_INVOKE_ID{200};
const exchange::Row kTrendRow{&TREND_INVOKE_ID,
                              6000ms,
                              6000ms,
                              true,
                              "TrendLog send: ",
                              "TrendLog recv: ",
                              "BACnet trend log request timeout for "};

Outcome<bacnet::Bytes> send_confirmed_request(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                              std::uint8_t service_choice, bacnet::ByteSpan service_data) {
  // The service choice and data fill the first two fields; the last two are left empty.
  return exchange::send_confirmed(kTrendRow, socket, target, {service_choice, service_data, {}, {}});
}

}  // namespace pq_bacnet::trend
