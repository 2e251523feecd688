// BACnetTimeStamp and BACnetDateTime.
#pragma once

#include <variant>
#include <vector>

#include "bacnet/tags.hpp"

namespace bacnet {

struct DateTime {
  Date date;
  Time time;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// CHOICE { time [0], sequence-number [1], datetime [2] }.
using TimeStamp = std::variant<Time, std::uint32_t, DateTime>;

// Application Date then application Time.
void encode_date_time(Bytes& out, const DateTime& v);
Result<DateTime> read_date_time(TagReader& reader);

// The bare CHOICE, as in a SEQUENCE OF BACnetTimeStamp.
void encode_time_stamp_choice(Bytes& out, const TimeStamp& v);
Result<TimeStamp> read_time_stamp_choice(TagReader& reader);

// A SEQUENCE OF BACnetTimeStamp, as in Event_Time_Stamps (to-offnormal, to-fault, to-normal).
Result<std::vector<TimeStamp>> decode_time_stamps(ByteSpan data);

// The time stamp enclosed in opening/closing tag `tag`.
void encode_time_stamp(Bytes& out, std::uint8_t tag, const TimeStamp& v);
Result<TimeStamp> read_time_stamp(TagReader& reader, std::uint8_t tag);

}  // namespace bacnet
