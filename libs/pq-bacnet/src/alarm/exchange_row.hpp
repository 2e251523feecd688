// The alarm row of the exchange, with the device's refusal as data for the callers that go on
// when the device turns a request down.
#pragma once

#include <optional>

#include "pq_bacnet/alarm.hpp"
#include "pq_bacnet/exchange.hpp"

namespace pq_bacnet::alarm::detail {

Outcome<bacnet::Bytes> alarm_exchange(net::UdpSocket& socket, const bacnet::Endpoint& target,
                                      std::uint8_t service_choice, bacnet::ByteSpan service_data,
                                      std::optional<exchange::Refusal>* refusal = nullptr);

}  // namespace pq_bacnet::alarm::detail
