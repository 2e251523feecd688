/*
 * Defines the alarm row of the confirmed-request exchange and sends every alarm request through
 * it. send_confirmed_request is alarm_exchange with no refusal slot and the row's own deadline.
 * alarm_exchange hands the row, service choice, service data and optional deadline to
 * exchange::send_confirmed, which takes its invoke ids from ALARM_INVOKE_ID.
 */
#include "alarms/alarm_exchange.hpp"

namespace pq_bacnet::alarm {

using namespace std::chrono_literals;

exchange::InvokeCounter ALARM_INVOKE_ID{100};
const exchange::Row kAlarmRow{
    &ALARM_INVOKE_ID, 6000ms, 6000ms, true, "Alarm send: ", "Alarm recv: ", "BACnet alarm request timeout for "};

namespace detail {

Outcome<bacnet::Bytes> alarm_exchange(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                      std::uint8_t service_choice, bacnet::ByteSpan service_data,
                                      std::optional<exchange::Refusal>* refusal,
                                      std::optional<std::chrono::milliseconds> deadline) {
  // A nullopt deadline leaves the row's 6 s in force; the refusal pointer is passed through as
  // given, null included.
  return exchange::send_confirmed(kAlarmRow, socket, target, {service_choice, service_data, {}, deadline}, refusal);
}

}  // namespace detail

Outcome<bacnet::Bytes> send_confirmed_request(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                              std::uint8_t service_choice, bacnet::ByteSpan service_data) {
  return detail::alarm_exchange(socket, target, service_choice, service_data);
}

}  // namespace pq_bacnet::alarm
