// The walks of the GetAlarmSummary and GetEventInformation answers.
#include <bacnet/services/time_stamp.hpp>
#include <bacnet/tags.hpp>

#include "alarms/event_walk.hpp"
#include "pq_bacnet/alarm.hpp"
#include "pq_bacnet/helpers.hpp"
#include "tag_walk.hpp"

namespace pq_bacnet::alarm {

namespace {

// An unsigned number of 1 to 4 octets with the given tag number and class.
std::optional<Extracted> read_unsigned(bacnet::ByteSpan data, std::size_t position, std::uint8_t tag_number,
                                       bool context) {
  // Refuses a header of the other class or another number, an lvt above 5 (opening and closing
  // tags use 6 and 7), or content running past the data. The value comes back with the position
  // after the element so that reads can be chained.
  auto item = bacnet::tag_header_at(data, position);
  if (!item || item->context != context || item->number != tag_number || item->lvt > 5 || !walk::fits(data, *item))
    return std::nullopt;
  auto value = walk::unsigned_of(walk::content_of(data, *item));
  if (!value) return std::nullopt;
  return Extracted{*value, item->end()};
}

struct Transitions {
  std::uint8_t bits = 0;  // 1 to-offnormal, 2 to-fault, 4 to-normal
  std::size_t next = 0;   // after the whole element, which may end beyond the data
};

// The event-transition bits of a bit string: only its first data octet is read.
std::optional<Transitions> read_transitions(bacnet::ByteSpan data, std::size_t position, std::uint8_t tag_number,
                                            bool context) {
  // Only the unused-bits octet has to lie inside the data; a bit string holding nothing but that
  // octet reads as no transitions.
  auto item = bacnet::tag_header_at(data, position);
  if (!item || item->context != context || item->number != tag_number || item->lvt > 5 || item->length < 1 ||
      item->content_offset() >= data.size())
    return std::nullopt;
  const std::size_t c = item->content_offset();
  // The first data octet follows the unused-bits octet at c; when the length has no room for it,
  // or the data ends before it, every bit reads as clear.
  std::uint8_t octet = item->length >= 2 && c + 1 < data.size() ? data[c + 1] : 0;
  // With exactly one data octet, the low three bits of the first octet give the unused count, and
  // those trailing bits are masked: a count of 5 gives 0xFF << 5, kept as 0xE0, which leaves the
  // three transition bits.
  if (item->length == 2) octet = static_cast<std::uint8_t>(octet & (0xFF << (data[c] & 7)));  // unused bits clear
  // The bit string's first three bits, most significant first, become 1, 2 and 4: octet 0xA0 gives
  // 1 | 4 = 5, which is to-offnormal and to-normal.
  const auto bits =
      static_cast<std::uint8_t>(((octet & 0x80) ? 1 : 0) | ((octet & 0x40) ? 2 : 0) | ((octet & 0x20) ? 4 : 0));
  return Transitions{bits, item->end()};
}

// Object type, instance and their texts from the four octets of an object identifier.
template <class Entry>
Entry named_entry(bacnet::ObjectId& object, bacnet::ByteSpan content) {
  // The identifier's four octets are read as one unsigned number and unpacked. The identifier text
  // joins the type name and the instance with a colon, for example "analogInput:3".
  object = bacnet::unpack_object_id(walk::leading_unsigned(content));
  Entry entry;
  entry.object_type = helpers::object_type_to_string(object.type);
  entry.object_identifier = entry.object_type + ":" + std::to_string(object.instance);
  entry.object_instance = object.instance;
  return entry;
}

// The position after a constructed element at `position` when it is the opening tag `number`.
std::size_t past_constructed(bacnet::ByteSpan data, std::size_t position, std::uint8_t number,
                             std::optional<bacnet::ByteSpan>* inside = nullptr) {
  auto open = bacnet::tag_header_at(data, position);
  // When no opening tag of that number is at the position, the position comes back unchanged, so
  // an absent optional element is simply passed over.
  if (!open || !open->is_opening(number)) return position;
  auto end = walk::after_matching_close(data, *open, walk::Nesting::Every);
  // An opening tag with no matching close uses up the rest of the data.
  if (!end) return data.size();
  // `inside` gets the octets between the opening tag and the octet just before `*end`, which is
  // where the one-octet closing tag sits.
  if (inside) *inside = data.subspan(open->end(), *end - 1 - open->end());
  return *end;
}

// One event summary after its object identifier `id`; returns the position after it.
std::size_t read_summary(bacnet::ByteSpan data, const bacnet::TagHeader& id, detail::EventInformationRead& out) {
  detail::EventSummaryRead summary;
  summary.entry = named_entry<EventInfoEntry>(summary.object, walk::content_of(data, id));
  // Each field below is optional. A missing or mismatched element keeps its default (state 0, no
  // bits) and leaves p where it was, so the next field is tried at the same position.
  std::size_t p = id.end();

  // With no event-state element the summary reads as "normal".
  std::uint32_t state = 0;
  if (auto s = extract_context_unsigned(data, p, 1)) {
    state = s->value;
    p = s->next;
  }
  std::uint8_t acknowledged = 0;
  if (auto t = read_transitions(data, p, 2, true)) {
    acknowledged = t->bits;
    p = t->next;
  }
  std::optional<bacnet::ByteSpan> stamps;
  // The time stamps are kept only when exactly three of them decode; otherwise the summary has
  // none.
  p = past_constructed(data, p, 3, &stamps);
  if (stamps) {
    if (auto decoded = bacnet::decode_time_stamps(*stamps); decoded && decoded->size() == 3)
      summary.time_stamps = std::array<bacnet::TimeStamp, 3>{(*decoded)[0], (*decoded)[1], (*decoded)[2]};
  }
  // The context-4 element is stepped over unread.
  if (auto notify = bacnet::tag_header_at(data, p); notify && notify->is_context(4)) p = notify->end();
  std::uint8_t enabled = 0;
  if (auto t = read_transitions(data, p, 5, true)) {
    enabled = t->bits;
    p = t->next;
  }
  // The constructed context-6 element is skipped; its content is not read.
  p = past_constructed(data, p, 6);

  summary.entry.event_state = event_state_name(state);
  summary.entry.acknowledged_transitions = transition_bits_to_string(acknowledged);
  summary.entry.event_enable = transition_bits_to_string(enabled);
  out.summaries.push_back(std::move(summary));
  return p;
}

}  // namespace

std::optional<Extracted> extract_context_unsigned(bacnet::ByteSpan data, std::size_t position,
                                                  std::uint8_t tag_number) {
  return read_unsigned(data, position, tag_number, true);
}

Outcome<std::vector<AlarmSummaryEntry>> parse_alarm_summary(bacnet::ByteSpan answer) {
  std::vector<AlarmSummaryEntry> alarms;
  std::size_t p = 0;
  while (p < answer.size()) {
    auto id = bacnet::tag_header_at(answer, p);
    // The walk stops quietly at the first element that is not a four-octet application object
    // identifier lying inside the data. An empty answer therefore gives no entries, and trailing
    // data keeps the entries read so far.
    if (!id || !id->is_application(bacnet::app_tag::object_id) || id->length != 4 || !walk::fits(answer, *id)) break;
    bacnet::ObjectId object;
    auto entry = named_entry<AlarmSummaryEntry>(object, walk::content_of(answer, *id));
    auto state = read_unsigned(answer, id->end(), bacnet::app_tag::enumerated, false);
    // Once an identifier is read, a missing enumerated state or bit string fails the whole answer,
    // not just that entry.
    if (!state) return tv::unexpected(ProtocolError::read_failed("GetAlarmSummary: missing event state tag"));
    auto acked = read_transitions(answer, state->next, bacnet::app_tag::bit_string, false);
    if (!acked) return tv::unexpected(ProtocolError::read_failed("GetAlarmSummary: missing acked transitions tag"));
    entry.alarm_state = event_state_name(state->value);
    entry.acked_transitions = transition_bits_to_string(acked->bits);
    alarms.push_back(std::move(entry));
    p = acked->next;
  }
  return alarms;
}

namespace detail {

EventInformationRead walk_event_information(bacnet::ByteSpan answer) {
  EventInformationRead out;
  // Every tag in the answer is visited, not only the nested structure. Opening and closing tag 0
  // switch between being inside and outside the summary list, context 1 sets more_events wherever
  // it appears, and a four-octet context 0 found inside the list starts a summary.
  bool in_summaries = false;
  std::size_t p = 0;
  while (p < answer.size()) {
    auto item = bacnet::tag_header_at(answer, p);
    // A header that cannot be read is passed one octet at a time, so the walk still moves forward.
    if (!item) {  // length octets cut off by the end
      ++p;
      continue;
    }
    if (!item->primitive()) {
      // An opening tag 0 sets in_summaries and a closing tag 0 clears it; constructed elements of
      // other numbers leave it as it is.
      if (item->number == 0) in_summaries = item->opening();
      p = item->end();
    } else if (item->is_context(1) && item->length >= 1) {
      // A nonzero first content octet gives true; when that octet lies beyond the data, the result
      // is false.
      out.more_events = item->content_offset() < answer.size() && answer[item->content_offset()] != 0;
      p = item->end();
    } else if (in_summaries && item->is_context(0) && item->length == 4 && walk::fits(answer, *item)) {
      p = read_summary(answer, *item, out);
    } else {
      p = item->end();
    }
  }
  return out;
}

}  // namespace detail

// Keeps only the entries and more_events; the objects and time stamps gathered for the
// acknowledgment are dropped.
EventInformationResponse parse_event_information(bacnet::ByteSpan answer) {
  auto read = detail::walk_event_information(answer);
  EventInformationResponse response;
  response.more_events = read.more_events;
  for (auto& summary : read.summaries) response.entries.push_back(std::move(summary.entry));
  return response;
}

}  // namespace pq_bacnet::alarm
