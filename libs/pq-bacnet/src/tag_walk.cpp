#include "tag_walk.hpp"

#include <algorithm>

#include "number_text.hpp"

namespace pq_bacnet::walk {

std::optional<Item> item_at(ByteSpan data, std::size_t at) {
  if (at >= data.size()) return std::nullopt;
  Item item;
  item.at = at;
  const std::uint8_t first = data[at];
  item.number = static_cast<std::uint8_t>(first >> 4);
  item.context = (first & 0x08) != 0;
  item.lvt = first & 0x07;
  std::size_t p = at + 1;
  if (item.number == 15) {
    if (p >= data.size()) return std::nullopt;
    item.number = data[p++];
  }
  if (item.lvt == 5) {
    if (p >= data.size()) return std::nullopt;
    const std::uint8_t l = data[p++];
    if (l < 254) {
      item.length = l;
    } else {
      const std::size_t n = l == 254 ? 2 : 4;
      if (data.size() - p < n) return std::nullopt;
      std::size_t v = 0;
      for (std::size_t i = 0; i < n; ++i) v = (v << 8) | data[p++];
      item.length = v;
    }
  } else if (item.lvt < 5 && (item.context || item.number != 1)) {
    item.length = item.lvt;  // an application Boolean carries its value in the length field
  }
  item.header = p - at;
  return item;
}

std::optional<Item> whole_item_at(ByteSpan data, std::size_t at) {
  auto item = item_at(data, at);
  if (!item || !fits(data, *item)) return std::nullopt;
  return item;
}

ByteSpan content_of(ByteSpan data, const Item& item) {
  if (item.content() >= data.size()) return {};
  return data.subspan(item.content(), std::min(item.length, data.size() - item.content()));
}

std::optional<std::size_t> after_matching_close(ByteSpan data, const Item& open, Nesting nesting) {
  std::size_t depth = 1;
  std::size_t p = open.end();
  while (auto item = whole_item_at(data, p)) {
    p = item->end();
    const bool counts = nesting == Nesting::Every || item->number == open.number;
    if (item->opening() && counts) ++depth;
    if (item->closing() && counts && --depth == 0) return p;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> unsigned_of(ByteSpan content) {
  if (content.empty() || content.size() > 4) return std::nullopt;
  std::uint32_t v = 0;
  for (std::uint8_t b : content) v = (v << 8) | b;
  return v;
}

std::optional<std::int32_t> signed_of(ByteSpan content) {
  auto u = unsigned_of(content);
  if (!u) return std::nullopt;
  const unsigned bits = static_cast<unsigned>(content.size()) * 8;
  std::uint32_t v = *u;
  if (bits < 32 && (v >> (bits - 1)) != 0) v |= ~std::uint32_t{0} << bits;  // extend the sign
  return static_cast<std::int32_t>(v);
}

namespace {

std::string field(std::uint8_t value, unsigned offset, std::size_t digits) {
  return value == 255 ? "*" : text::padded(offset + value, digits);
}

}  // namespace

std::string date_text(std::uint8_t year, std::uint8_t month, std::uint8_t day) {
  return field(year, 1900, 4) + "-" + field(month, 0, 2) + "-" + field(day, 0, 2);
}

std::string time_text(std::uint8_t hour, std::uint8_t minute, std::uint8_t second) {
  return field(hour, 0, 2) + ":" + field(minute, 0, 2) + ":" + field(second, 0, 2);
}

}  // namespace pq_bacnet::walk
