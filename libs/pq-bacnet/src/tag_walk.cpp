/*
 * Helpers the lenient walkers share: they read tag contents and find where constructed elements
 * end, without reading past the data, and they write dates and times as text. put_date and
 * put_time write into a caller's buffer and return its end, which date_text and time_text turn
 * into strings.
 */
#include "tag_walk.hpp"

#include <algorithm>
#include <charconv>

namespace pq_bacnet::walk {

ByteSpan content_of(ByteSpan data, const TagHeader& h) {
  // Content is cut at the data's end: a length of 10 with 3 octets left gives those 3, and with
  // none left the span is empty.
  if (h.content_offset() >= data.size()) return {};
  return data.subspan(h.content_offset(), std::min<std::size_t>(h.length, data.size() - h.content_offset()));
}

std::optional<std::size_t> after_matching_close(ByteSpan data, const TagHeader& open, Nesting nesting) {
  std::size_t depth = 1;
  std::size_t p = open.end();
  while (auto item = whole_header_at(data, p)) {
    p = item->end();
    // Depth starts at 1 for `open`. With SameNumber, tags of other numbers leave the depth
    // unchanged.
    const bool counts = nesting == Nesting::Every || item->number == open.number;
    if (item->opening() && counts) ++depth;
    if (item->closing() && counts && --depth == 0) return p;
  }
  return std::nullopt;
}

namespace {

// A field of two digits at least (a month of 200 takes three, a year four), or "*" for 255.
char* put_field(char* out, std::uint8_t value, unsigned offset) {
  if (value == 255) {
    *out = '*';
    return out + 1;
  }
  // Years are offset by 1900: 124 gives 2024, and 254 gives 2154.
  const unsigned v = offset + value;  // at most 2154
  if (v < 10) *out++ = '0';
  return std::to_chars(out, out + 4, v).ptr;
}

char* put_three(char* out, unsigned offset, std::uint8_t a, std::uint8_t b, std::uint8_t c, char sep) {
  out = put_field(out, a, offset);
  *out++ = sep;
  out = put_field(out, b, 0);
  *out++ = sep;
  return put_field(out, c, 0);
}

}  // namespace

char* put_date(char* out, std::uint8_t year, std::uint8_t month, std::uint8_t day) {
  return put_three(out, 1900, year, month, day, '-');
}

char* put_time(char* out, std::uint8_t hour, std::uint8_t minute, std::uint8_t second) {
  return put_three(out, 0, hour, minute, second, ':');
}

std::string date_text(std::uint8_t year, std::uint8_t month, std::uint8_t day) {
  char buf[16];
  return std::string(buf, put_date(buf, year, month, day));
}

std::string time_text(std::uint8_t hour, std::uint8_t minute, std::uint8_t second) {
  char buf[16];
  return std::string(buf, put_time(buf, hour, minute, second));
}

}  // namespace pq_bacnet::walk
