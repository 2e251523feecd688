// Schedule types: BACnetTimeValue, BACnetDailySchedule, BACnetDateRange, BACnetSpecialEvent,
// BACnetDeviceObjectPropertyReference. Each decoder takes the octets of the property value
// (inside [3] of a ReadProperty-ACK).
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "bacnet/tags.hpp"

namespace bacnet {

struct TimeValue {
  Time time;
  Value value;  // primitive application value
  friend bool operator==(const TimeValue&, const TimeValue&) = default;
};

struct DailySchedule {
  std::vector<TimeValue> entries;
  friend bool operator==(const DailySchedule&, const DailySchedule&) = default;
};

struct DateRange {
  Date start;
  Date end;
  friend bool operator==(const DateRange&, const DateRange&) = default;
};

// BACnetWeekNDay: month, week of month, day of week (raw octets).
struct WeekNDay {
  std::uint8_t month = 0, week_of_month = 0, day_of_week = 0;
  friend bool operator==(const WeekNDay&, const WeekNDay&) = default;
};
using CalendarEntry = std::variant<Date, DateRange, WeekNDay>;

struct SpecialEvent {
  // calendarEntry [0] or calendarReference [1].
  std::variant<CalendarEntry, ObjectId> period;
  std::vector<TimeValue> time_values;
  std::uint8_t priority = 16;
  friend bool operator==(const SpecialEvent&, const SpecialEvent&) = default;
};

struct DeviceObjectPropertyReference {
  ObjectId object;
  std::uint32_t property = 0;
  std::optional<std::uint32_t> array_index;
  std::optional<ObjectId> device;
  friend bool operator==(const DeviceObjectPropertyReference&, const DeviceObjectPropertyReference&) = default;
};

// Weekly_Schedule: seven BACnetDailySchedule in order Monday..Sunday.
Result<Bytes> encode_weekly_schedule(std::span<const DailySchedule> days);
Result<std::vector<DailySchedule>> decode_weekly_schedule(ByteSpan value);

void encode_date_range(Bytes& out, const DateRange& v);
Result<DateRange> decode_date_range(ByteSpan value);

Result<Bytes> encode_special_events(std::span<const SpecialEvent> events);
Result<std::vector<SpecialEvent>> decode_special_events(ByteSpan value);

Result<Bytes> encode_object_property_references(std::span<const DeviceObjectPropertyReference> refs);
Result<std::vector<DeviceObjectPropertyReference>> decode_object_property_references(ByteSpan value);

}  // namespace bacnet
