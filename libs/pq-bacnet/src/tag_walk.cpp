#include "tag_walk.hpp"

#include <algorithm>

namespace pq_bacnet::walk {

ByteSpan content_of(ByteSpan data, const TagHeader& h) {
  if (h.content_offset() >= data.size()) return {};
  return data.subspan(h.content_offset(), std::min<std::size_t>(h.length, data.size() - h.content_offset()));
}

std::optional<std::size_t> after_matching_close(ByteSpan data, const TagHeader& open, Nesting nesting) {
  std::size_t depth = 1;
  std::size_t p = open.end();
  while (auto item = whole_header_at(data, p)) {
    p = item->end();
    const bool counts = nesting == Nesting::Every || item->number == open.number;
    if (item->opening() && counts) ++depth;
    if (item->closing() && counts && --depth == 0) return p;
  }
  return std::nullopt;
}

namespace {

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* put_two(char* out, unsigned v) {  // v < 100
  out[0] = kTwoDigits[2 * v];
  out[1] = kTwoDigits[2 * v + 1];
  return out + 2;
}

// A field of `digits` (2 or 4) digits at least (a month of 200 takes three), or "*" for 255.
char* put_field(char* out, std::uint8_t value, unsigned offset, unsigned digits) {
  if (value == 255) {
    *out = '*';
    return out + 1;
  }
  const unsigned v = offset + value;
  if (digits == 4) return put_two(put_two(out, v / 100), v % 100);  // a year: 1900 to 2154
  if (v >= 100) *out++ = static_cast<char>('0' + v / 100);
  return put_two(out, v % 100);
}

char* put_three(char* out, std::uint8_t a, unsigned offset, unsigned digits, std::uint8_t b, std::uint8_t c, char sep) {
  out = put_field(out, a, offset, digits);
  *out++ = sep;
  out = put_field(out, b, 0, 2);
  *out++ = sep;
  return put_field(out, c, 0, 2);
}

}  // namespace

char* put_date(char* out, std::uint8_t year, std::uint8_t month, std::uint8_t day) {
  return put_three(out, year, 1900, 4, month, day, '-');
}

char* put_time(char* out, std::uint8_t hour, std::uint8_t minute, std::uint8_t second) {
  return put_three(out, hour, 0, 2, minute, second, ':');
}

std::string date_text(std::uint8_t year, std::uint8_t month, std::uint8_t day) {
  char buf[12];
  return std::string(buf, put_date(buf, year, month, day));
}

std::string time_text(std::uint8_t hour, std::uint8_t minute, std::uint8_t second) {
  char buf[12];
  return std::string(buf, put_time(buf, hour, minute, second));
}

}  // namespace pq_bacnet::walk
