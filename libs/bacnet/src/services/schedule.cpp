/*
 * Encodes and decodes schedule-related property values. These are the weekly schedule as
 * [0]-enclosed lists of time-value pairs, special events with a calendar entry or calendar object
 * as period, date ranges, and lists of device object property references. Each time-value pair is
 * an application time followed by one application value. A calendar entry is one of a date [0], a
 * date range enclosed in [1], or a three-octet week-and-day [2].
 */
#include "bacnet/services/schedule.hpp"

#include "service_util.hpp"

namespace bacnet {
namespace {

Result<void> encode_time_values(Bytes& out, std::span<const TimeValue> entries) {
  for (const auto& tv : entries) {
    // Unknown values are refused outright when encoding. The decoder below still accepts
    // application-tagged Unknown values and refuses only context-tagged ones.
    if (std::holds_alternative<Unknown>(tv.value)) return fail("Time value must be a primitive value");
    encode_time(out, tv.time);
    BN_TRY(encode_value(out, tv.value));
  }
  return {};
}

Result<std::vector<TimeValue>> decode_time_values(ByteSpan data) {
  TagReader r(data);
  std::vector<TimeValue> out;
  while (!r.at_end()) {
    TimeValue tv;
    BN_ASSIGN(tv.time, r.app_time());
    BN_ASSIGN(tv.value, r.value());
    if (std::holds_alternative<Unknown>(tv.value) && std::get<Unknown>(tv.value).context)
      return fail("Time value must be a primitive application value");
    out.push_back(std::move(tv));
  }
  return out;
}

Result<void> encode_calendar_entry(Bytes& out, const CalendarEntry& e) {
  if (const auto* d = std::get_if<Date>(&e)) {
    encode_context_date(out, 0, *d);
  } else if (const auto* r = std::get_if<DateRange>(&e)) {
    encode_opening_tag(out, 1);
    encode_date_range(out, *r);
    encode_closing_tag(out, 1);
  } else {
    const auto& w = std::get<WeekNDay>(e);
    // Written as context tag 2 with length 3, followed by the month, week-of-month and day-of-week
    // octets. The decoder requires exactly that length.
    encode_tag(out, 2, true, 3);
    out.insert(out.end(), {w.month, w.week_of_month, w.day_of_week});
  }
  return {};
}

Result<CalendarEntry> decode_calendar_entry(TagReader& r) {
  if (r.peek_context(0)) {
    BN_ASSIGN(Date d, r.context_date(0));
    return CalendarEntry{d};
  }
  if (r.peek_opening(1)) {
    BN_ASSIGN(ByteSpan inner, r.enclosed(1));
    BN_ASSIGN(DateRange dr, decode_date_range(inner));
    return CalendarEntry{dr};
  }
  TagHeader h;
  auto peeked = r.peek();
  // A failed peek, or any header other than context tag 2 with three octets, is reported as an
  // invalid entry.
  if (!peeked || !peeked->is_context(2) || peeked->length != 3) return fail("Invalid calendar entry");
  BN_ASSIGN(ByteSpan c, r.read(h));
  return CalendarEntry{WeekNDay{c[0], c[1], c[2]}};
}

}  // namespace

Result<Bytes> encode_weekly_schedule(std::span<const DailySchedule> days) {
  // Exactly seven days are required when encoding, so both six and eight days fail.
  if (days.size() != 7) return fail("A weekly schedule has seven days");
  Bytes out;
  for (const auto& d : days) {
    encode_opening_tag(out, 0);
    BN_TRY(encode_time_values(out, d.entries));
    encode_closing_tag(out, 0);
  }
  return out;
}

Result<std::vector<DailySchedule>> decode_weekly_schedule(ByteSpan value) {
  TagReader r(value);
  std::vector<DailySchedule> days;
  while (!r.at_end()) {
    // The decoder caps the count at seven but accepts fewer, and an eighth enclosure fails.
    if (days.size() == 7) return fail("More than seven days");
    BN_ASSIGN(ByteSpan inner, r.enclosed(0));
    DailySchedule d;
    BN_ASSIGN(d.entries, decode_time_values(inner));
    days.push_back(std::move(d));
  }
  return days;
}

void encode_date_range(Bytes& out, const DateRange& v) {
  encode_date(out, v.start);
  encode_date(out, v.end);
}

Result<DateRange> decode_date_range(ByteSpan value) {
  TagReader r(value);
  DateRange v;
  BN_ASSIGN(v.start, r.app_date());
  BN_ASSIGN(v.end, r.app_date());
  BN_TRY(expect_end(r));
  return v;
}

Result<Bytes> encode_special_events(std::span<const SpecialEvent> events) {
  Bytes out;
  for (const auto& e : events) {
    // Priority must lie in 1 to 16, and one bad event fails the whole list.
    if (e.priority < 1 || e.priority > 16) return fail(kOutOfRange);
    if (const auto* entry = std::get_if<CalendarEntry>(&e.period)) {
      encode_opening_tag(out, 0);
      BN_TRY(encode_calendar_entry(out, *entry));
      encode_closing_tag(out, 0);
    } else {
      BN_TRY(encode_context_object_id(out, 1, std::get<ObjectId>(e.period)));
    }
    encode_opening_tag(out, 2);
    BN_TRY(encode_time_values(out, e.time_values));
    encode_closing_tag(out, 2);
    encode_context_unsigned(out, 3, e.priority);
  }
  return out;
}

Result<std::vector<SpecialEvent>> decode_special_events(ByteSpan value) {
  TagReader r(value);
  std::vector<SpecialEvent> out;
  while (!r.at_end()) {
    SpecialEvent e;
    if (r.peek_opening(0)) {
      BN_ASSIGN(ByteSpan inner, r.enclosed(0));
      TagReader c(inner);
      BN_ASSIGN(CalendarEntry entry, decode_calendar_entry(c));
      BN_TRY(expect_end(c));
      e.period = entry;
    } else {
      BN_ASSIGN(ObjectId cal, r.context_object_id(1));
      e.period = cal;
    }
    BN_ASSIGN(ByteSpan list, r.enclosed(2));
    BN_ASSIGN(e.time_values, decode_time_values(list));
    // Priority is decoded as 32 bits and range-checked before narrowing to uint8_t, so 300 fails
    // instead of wrapping to 44.
    BN_ASSIGN(std::uint32_t prio, r.context_unsigned32(3));
    if (prio < 1 || prio > 16) return fail("Event priority out of range");
    e.priority = static_cast<std::uint8_t>(prio);
    out.push_back(std::move(e));
  }
  return out;
}

Result<Bytes> encode_object_property_references(std::span<const DeviceObjectPropertyReference> refs) {
  Bytes out;
  for (const auto& ref : refs) {
    BN_TRY(encode_context_object_id(out, 0, ref.object));
    encode_context_enumerated(out, 1, ref.property);
    if (ref.array_index) encode_context_unsigned(out, 2, *ref.array_index);
    if (ref.device) BN_TRY(encode_context_object_id(out, 3, *ref.device));
  }
  return out;
}

Result<std::vector<DeviceObjectPropertyReference>> decode_object_property_references(ByteSpan value) {
  TagReader r(value);
  std::vector<DeviceObjectPropertyReference> out;
  while (!r.at_end()) {
    DeviceObjectPropertyReference ref;
    BN_ASSIGN(ref.object, r.context_object_id(0));
    BN_ASSIGN(ref.property, r.context_enumerated(1));
    BN_ASSIGN(ref.array_index, r.optional_context_unsigned32(2));
    // The device reference is optional and is read only when context tag 3 comes next.
    if (r.peek_context(3)) {
      BN_ASSIGN(ref.device, r.context_object_id(3));
    }
    out.push_back(std::move(ref));
  }
  return out;
}

}  // namespace bacnet
