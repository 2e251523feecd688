// Lenient tag walking over device answers, shared by the trend-log, schedule and alarm walkers:
// they keep what they could read and stop where an answer goes no further, so the primitives
// here report what is there instead of refusing it. Nothing reads outside its buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <bacnet/error.hpp>

namespace pq_bacnet::walk {

using bacnet::ByteSpan;

// One tagged item as its header says; its content may run past the end of the data (fits()).
struct Item {
  std::size_t at = 0;       // position of the tag octet
  std::uint8_t number = 0;  // tag number (an extended number in the octet after the tag octet)
  bool context = false;
  std::uint8_t lvt = 0;    // length field of the tag octet
  std::size_t header = 1;  // octets before the content
  std::size_t length = 0;  // content octets: 0 for opening and closing tags and application Booleans

  bool opening() const { return context && lvt == 6; }
  bool closing() const { return context && lvt == 7; }
  bool primitive() const { return !opening() && !closing(); }
  bool is_opening(std::uint8_t n) const { return opening() && number == n; }
  bool is_closing(std::uint8_t n) const { return closing() && number == n; }
  bool is_context(std::uint8_t n) const { return context && primitive() && number == n; }
  bool is_application(std::uint8_t n) const { return !context && number == n; }
  std::size_t content() const { return at + header; }
  std::size_t end() const { return content() + length; }
};

// The fields of the tag octet `first` at `at`: number (15 for an extended one), class, length field.
inline Item tag_octet(std::size_t at, std::uint8_t first) {
  Item item;
  item.at = at;
  item.number = static_cast<std::uint8_t>(first >> 4);
  item.context = (first & 0x08) != 0;
  item.lvt = first & 0x07;
  return item;
}
// The length a length field below 5 gives; an application Boolean carries its value there instead.
inline std::size_t short_length(const Item& item) {
  return item.lvt < 5 && (item.context || item.number != 1) ? item.lvt : 0;
}

// item_at for the forms of more than one octet, and for no octet at all.
std::optional<Item> other_item_at(ByteSpan data, std::size_t at);

// The item at `at`; none when there is no octet there or its tag-number or length octets are
// cut off. Length field 5 takes the next octet, 254 and 255 there the next two or four octets.
// An application tag with length field 6 or 7 has no meaning; it is read as one octet.
inline std::optional<Item> item_at(ByteSpan data, std::size_t at) {
  // Nearly every tag of an answer is one octet: read inline.
  if (at < data.size() && (data[at] & 0xF0) != 0xF0 && (data[at] & 0x07) != 5) {
    Item item = tag_octet(at, data[at]);
    item.length = short_length(item);
    return item;
  }
  return other_item_at(data, at);
}
// The item at `at` when all of it lies inside `data`.
inline bool fits(ByteSpan data, const Item& item) { return item.end() <= data.size(); }
inline std::optional<Item> whole_item_at(ByteSpan data, std::size_t at) {
  auto item = item_at(data, at);
  if (!item || !fits(data, *item)) return std::nullopt;
  return item;
}
// The content octets that lie inside `data`.
ByteSpan content_of(ByteSpan data, const Item& item);

// How the end of a constructed element is found: by the opening and closing tags of its own
// number only, or by every opening and closing tag (each pair nested).
enum class Nesting : std::uint8_t { SameNumber, Every };
// The position after the closing tag that matches the opening tag `open`, passing every element
// by its size so that content octets are never taken for tags; none when the data ends first.
std::optional<std::size_t> after_matching_close(ByteSpan data, const Item& open, Nesting nesting);

// The one big-endian reader of the walks: up to the first four octets (more give their first
// four, none gives 0); leading_signed sign-extends from the first octet.
inline std::uint32_t leading_unsigned(ByteSpan content) {
  if (content.size() >= 4)  // object identifiers, Reals: compiled to one load, not a chain of four
    return std::uint32_t{content[0]} << 24 | std::uint32_t{content[1]} << 16 | std::uint32_t{content[2]} << 8 |
           content[3];
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < content.size(); ++i) v = (v << 8) | content[i];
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
// The same texts written into `out`, which holds at least 12 chars; returns the end.
char* put_date(char* out, std::uint8_t year, std::uint8_t month, std::uint8_t day);
char* put_time(char* out, std::uint8_t hour, std::uint8_t minute, std::uint8_t second);

}  // namespace pq_bacnet::walk
