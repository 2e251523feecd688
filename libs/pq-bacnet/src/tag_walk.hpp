// Lenient tag walking over device answers, shared by the trend-log, schedule, alarm and COV
// walkers: they keep what they could read and stop where an answer goes no further, so the
// primitives here report what is there instead of refusing it. Nothing reads outside its buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <bacnet/error.hpp>
#include <bacnet/tags.hpp>

namespace pq_bacnet::walk {

using bacnet::ByteSpan;
using bacnet::TagHeader;

// Tags are read with bacnet::tag_header_at: the header as its octets say, its content possibly
// running past the end of the data (fits()).
inline bool fits(ByteSpan data, const TagHeader& h) { return h.end() <= data.size(); }
// The header at `at` when all of its content lies inside `data`.
inline std::optional<TagHeader> whole_header_at(ByteSpan data, std::size_t at) {
  auto h = bacnet::tag_header_at(data, at);
  if (h && !fits(data, *h)) h.reset();
  return h;
}
// The content octets that lie inside `data`.
ByteSpan content_of(ByteSpan data, const TagHeader& h);

// How the end of a constructed element is found: by the opening and closing tags of its own
// number only, or by every opening and closing tag (each pair nested).
enum class Nesting : std::uint8_t { SameNumber, Every };
// The position after the closing tag that matches the opening tag `open`, passing every element
// by its size so that content octets are never taken for tags; none when the data ends first.
std::optional<std::size_t> after_matching_close(ByteSpan data, const TagHeader& open, Nesting nesting);

// The one big-endian reader of the walks: up to the first four octets (more give their first
// four, none gives 0); leading_signed sign-extends from the first octet.
inline std::uint32_t leading_unsigned(ByteSpan content) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < content.size() && i < 4; ++i) v = (v << 8) | content[i];
  return v;
}
inline std::int32_t leading_signed(ByteSpan content) {
  if (content.empty()) return 0;
  std::uint32_t v = (content[0] & 0x80) ? ~std::uint32_t{0} : 0;
  for (std::size_t i = 0; i < content.size() && i < 4; ++i) v = (v << 8) | content[i];
  return static_cast<std::int32_t>(v);
}
// A big-endian number of 1 to 4 octets; none for other lengths.
inline std::optional<std::uint32_t> unsigned_of(ByteSpan content) {
  if (content.empty() || content.size() > 4) return std::nullopt;
  return leading_unsigned(content);
}
inline std::optional<std::int32_t> signed_of(ByteSpan content) {
  if (content.empty() || content.size() > 4) return std::nullopt;
  return leading_signed(content);
}

// "2024-03-05" from the year-1900, month and day octets; "14:07:09". A field of 255
// (unspecified) is "*": "*-01-01".
std::string date_text(std::uint8_t year, std::uint8_t month, std::uint8_t day);
std::string time_text(std::uint8_t hour, std::uint8_t minute, std::uint8_t second);
// The same texts written into `out`, which holds at least 16 chars; returns the end.
char* put_date(char* out, std::uint8_t year, std::uint8_t month, std::uint8_t day);
char* put_time(char* out, std::uint8_t hour, std::uint8_t minute, std::uint8_t second);

}  // namespace pq_bacnet::walk
