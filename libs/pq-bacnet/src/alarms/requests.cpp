// GetAlarmSummary and GetEventInformation on the alarm row of the exchange.
#include <bacnet/apdu.hpp>
#include <bacnet/services/alarms.hpp>

#include "pq_bacnet/alarm.hpp"

namespace pq_bacnet::alarm {

Outcome<std::vector<AlarmSummaryEntry>> get_alarm_summary_blocking(bacnet::UdpSocket& socket,
                                                                   const bacnet::Endpoint& target) {
  // GetAlarmSummary sends no service data. A failed exchange passes its error on unchanged. An
  // answer that arrives can still fail in parse_alarm_summary when an entry is cut short.
  auto answer = send_confirmed_request(socket, target, bacnet::confirmed_service::get_alarm_summary, {});
  if (!answer) return tv::unexpected(std::move(answer.error()));
  return parse_alarm_summary(*answer);
}

Outcome<EventInformationResponse> get_event_information_blocking(bacnet::UdpSocket& socket,
                                                                 const bacnet::Endpoint& target,
                                                                 std::optional<bacnet::ObjectId> last_received) {
  // With last_received empty the first page is asked for; otherwise the device continues after
  // that object.
  auto request = bacnet::encode_get_event_information_request(last_received);
  if (!request)
    return tv::unexpected(ProtocolError::write_failed("GetEventInformation encode: " + request.error().message));
  auto answer = send_confirmed_request(socket, target, bacnet::confirmed_service::get_event_information, *request);
  if (!answer) return tv::unexpected(std::move(answer.error()));
  // parse_event_information never fails, so a malformed answer gives whatever summaries could be
  // read.
  return parse_event_information(*answer);
}

}  // namespace pq_bacnet::alarm
