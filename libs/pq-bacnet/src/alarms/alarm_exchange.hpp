// The alarm row of the confirmed-request exchange and its invoke-id counter (first value 100),
// with the device's refusal as data for the callers that go on when the device turns a request
// down.
#pragma once

#include <chrono>
#include <optional>

#include "exchange/exchange.hpp"
#include "pq_bacnet/alarm.hpp"

namespace pq_bacnet::alarm {

extern exchange::InvokeCounter ALARM_INVOKE_ID;
// ALARM_INVOKE_ID, 6 s, a 6 s receive time-out set before sending.
extern const exchange::Row kAlarmRow;

namespace detail {

// `deadline`: shorter than the row's, for requests that only prepare another.
Outcome<bacnet::Bytes> alarm_exchange(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                      std::uint8_t service_choice, bacnet::ByteSpan service_data,
                                      std::optional<exchange::Refusal>* refusal = nullptr,
                                      std::optional<std::chrono::milliseconds> deadline = std::nullopt);

}  // namespace detail

}  // namespace pq_bacnet::alarm
