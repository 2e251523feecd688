// The value readers of the schedule walks: the time and the value of a time-value pair, and the
// texts of application-tagged values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <bacnet/error.hpp>

namespace pq_bacnet::schedule::detail {

struct Parsed {
  std::string text;
  std::size_t next = 0;  // the position after what was read
};

// An item of exactly four content octets as "hh:mm:ss" (application-tagged: a valid time of day
// only); none for anything else.
std::optional<Parsed> read_time_value_time(bacnet::ByteSpan data, std::size_t at);
// The value of a time-value pair: application-tagged, or wrapped in a context tag.
Parsed parse_schedule_value(bacnet::ByteSpan data, std::size_t at);
// "Null", "true", "19.0000", "object_2:3", "unknown_tag_6"; empty for context-tagged items.
Parsed parse_application_value(bacnet::ByteSpan data, std::size_t at);

}  // namespace pq_bacnet::schedule::detail
