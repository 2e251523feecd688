// AcknowledgeAlarm with the device's own time stamp of the acknowledged transition: devices
// compare it with theirs and refuse an acknowledgment that names another transition.
#include <algorithm>
#include <chrono>

#include <bacnet/apdu.hpp>
#include <bacnet/property.hpp>
#include <bacnet/services/alarms.hpp>
#include <bacnet/services/read_property.hpp>

#include "alarms/alarm_exchange.hpp"
#include "alarms/event_walk.hpp"
#include "object_instance.hpp"
#include "pq_bacnet/alarm.hpp"
#include "pq_bacnet/helpers.hpp"

namespace pq_bacnet::alarm {

namespace {

constexpr std::size_t kMaxAckSource = 252;
// GetEventInformation pages asked for while looking for one object (each continues after the
// last object of the one before).
constexpr int kMaxEventPages = 32;
// All lookups of the time stamp together: a device that ignores them still gets its
// acknowledgment, and the command stays within about two exchange deadlines.
constexpr std::chrono::milliseconds kLookupTime{3000};

// The lookups' share of kLookupTime, each with what is left of it.
class LookupTime {
 public:
  // None once the time is used up.
  std::optional<std::chrono::milliseconds> left() const {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now());
    if (rest.count() <= 0) return std::nullopt;
    return rest;
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point end_ = Clock::now() + kLookupTime;
};

// From the object's Event_Time_Stamps; none when the answer does not hold three time stamps.
std::optional<bacnet::TimeStamp> stamp_from_property(bacnet::ByteSpan answer, std::size_t index) {
  auto ack = bacnet::decode_read_property_ack_raw(answer);
  if (!ack) return std::nullopt;
  auto stamps = bacnet::decode_time_stamps(ack->value);
  if (!stamps || stamps->size() != 3) return std::nullopt;
  return (*stamps)[index];
}

}  // namespace

std::size_t transition_index(std::uint32_t event_state) {
  switch (event_state) {
    case 0:
      return 2;  // normal: to-normal
    case 1:
      return 1;  // fault: to-fault
    default:
      return 0;  // offnormal, high-limit, low-limit, life-safety and other alarm states
  }
}

bacnet::DateTime utc_date_time(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const auto seconds_since_epoch = std::max<std::int64_t>(0, floor<seconds>(now.time_since_epoch()).count());
  const sys_days day{days{seconds_since_epoch / 86400}};
  const year_month_day date{day};
  const auto in_day = seconds_since_epoch % 86400;
  const int year = std::min(static_cast<int>(date.year()) - 1900, 254);  // 255 would mean unspecified
  return bacnet::DateTime{
      {static_cast<std::uint8_t>(year), static_cast<std::uint8_t>(static_cast<unsigned>(date.month())),
       static_cast<std::uint8_t>(static_cast<unsigned>(date.day())),
       static_cast<std::uint8_t>(weekday{day}.iso_encoding())},
      {static_cast<std::uint8_t>(in_day / 3600), static_cast<std::uint8_t>(in_day % 3600 / 60),
       static_cast<std::uint8_t>(in_day % 60), 0}};
}

std::string_view ack_source(std::string_view text) {
  if (text.size() <= kMaxAckSource) return text;
  std::size_t cut = kMaxAckSource;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // inside a character
  return text.substr(0, cut);
}

bacnet::Result<bacnet::Bytes> acknowledge_alarm_request(const Acknowledgment& ack) {
  const bacnet::AcknowledgeAlarmRequest request{
      kAcknowledgingProcessId,   ack.object, ack.event_state, ack.event_time_stamp, std::string(ack_source(ack.text)),
      ack.time_of_acknowledgment};
  return bacnet::encode_acknowledge_alarm_request(request, bacnet::IntegerForm::OneTwoFour);
}

std::optional<bacnet::TimeStamp> event_time_stamp_blocking(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                                           bacnet::ObjectId object, std::uint32_t event_state) {
  const std::size_t index = transition_index(event_state);
  const LookupTime time;
  auto request = bacnet::encode_read_property_request({object, bacnet::property::event_time_stamps, {}});
  if (!request) return std::nullopt;
  std::optional<exchange::Refusal> refused;
  auto answer =
      detail::alarm_exchange(socket, target, bacnet::confirmed_service::read_property, *request, &refused, time.left());
  if (answer) {
    if (auto stamp = stamp_from_property(*answer, index)) return stamp;
  } else if (!refused) {
    return std::nullopt;  // silent or unreachable: asking again is no better
  }

  // The device keeps the time stamps elsewhere: its event summaries.
  std::optional<bacnet::ObjectId> last;
  for (int page = 0; page < kMaxEventPages; ++page) {
    const auto left = time.left();
    if (!left) break;
    auto events_request = bacnet::encode_get_event_information_request(last);
    if (!events_request) break;
    auto events = detail::alarm_exchange(socket, target, bacnet::confirmed_service::get_event_information,
                                         *events_request, nullptr, left);
    if (!events) break;
    const auto read = detail::walk_event_information(*events);
    for (const auto& summary : read.summaries) {
      if (summary.object == object && summary.time_stamps) return (*summary.time_stamps)[index];
    }
    if (!read.more_events || read.summaries.empty()) break;
    last = read.summaries.back().object;
  }
  return std::nullopt;
}

Outcome<void> acknowledge_alarm_blocking(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                         std::string_view object_type, std::uint32_t instance,
                                         std::uint32_t event_state, std::string_view ack_text) {
  const auto type = helpers::object_type_from_str(object_type);
  if (!type) return tv::unexpected(ProtocolError::invalid_config("Unknown object type: " + std::string(object_type)));
  if (auto valid = pq_bacnet::detail::check_instance(instance); !valid) return tv::unexpected(std::move(valid.error()));
  const bacnet::ObjectId object{*type, instance};

  const auto stamp = event_time_stamp_blocking(socket, target, object, event_state);
  const auto now = utc_date_time(std::chrono::system_clock::now());
  // A device that gives no time stamp, or does not answer for it, gets the current time; it
  // decides whether that will do.
  const bacnet::TimeStamp event_time = stamp.value_or(bacnet::TimeStamp{now});

  auto request = acknowledge_alarm_request({object, event_state, event_time, ack_text, now});
  if (!request)
    return tv::unexpected(ProtocolError::write_failed("AcknowledgeAlarm encode: " + request.error().message));
  auto answer = send_confirmed_request(socket, target, bacnet::confirmed_service::acknowledge_alarm, *request);
  if (!answer) return tv::unexpected(std::move(answer.error()));
  return {};
}

}  // namespace pq_bacnet::alarm
