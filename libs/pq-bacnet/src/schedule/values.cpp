#include "values.hpp"

#include <algorithm>
#include <bit>

#include <bacnet/tags.hpp>
#include <bacnet/values.hpp>

#include "number_text.hpp"
#include "tag_walk.hpp"

namespace pq_bacnet::schedule::detail {

namespace {

std::string unknown_tag(std::uint8_t number) { return "unknown_tag_" + std::to_string(number); }

}  // namespace

std::uint32_t bytes_to_u32(bacnet::ByteSpan content) {
  std::uint32_t v = 0;
  for (std::uint8_t b : content.first(std::min<std::size_t>(content.size(), 4))) v = (v << 8) | b;
  return v;
}

std::int32_t bytes_to_i32(bacnet::ByteSpan content) {
  std::uint32_t v = bytes_to_u32(content);
  const std::size_t n = content.size();
  if (n > 0 && n < 4 && (content[0] & 0x80) != 0) v |= ~std::uint32_t{0} << (8 * n);  // extend the sign
  return static_cast<std::int32_t>(v);
}

std::optional<Parsed> read_time_value_time(bacnet::ByteSpan data, std::size_t at) {
  auto item = walk::whole_item_at(data, at);
  if (!item || !item->primitive() || item->length != 4) return std::nullopt;
  const auto c = walk::content_of(data, *item);
  if (!item->context && (c[0] >= 24 || c[1] >= 60 || c[2] >= 60)) return std::nullopt;
  return Parsed{walk::time_text(c[0], c[1], c[2]), item->end()};
}

Parsed parse_application_value(bacnet::ByteSpan data, std::size_t at) {
  auto item = walk::item_at(data, at);
  if (!item) return {"", data.size()};
  if (item->context || item->lvt > 5 || !walk::fits(data, *item)) return {"", std::min(item->end(), data.size())};
  const auto c = walk::content_of(data, *item);
  std::string text;
  switch (item->number) {
    case bacnet::app_tag::null: text = "Null"; break;
    case bacnet::app_tag::boolean: text = item->lvt == 1 ? "true" : item->lvt == 0 ? "false" : unknown_tag(1); break;
    case bacnet::app_tag::unsigned_int:
    case bacnet::app_tag::enumerated: text = std::to_string(bytes_to_u32(c)); break;
    case bacnet::app_tag::signed_int: text = std::to_string(bytes_to_i32(c)); break;
    case bacnet::app_tag::real:
      text = c.size() == 4 ? text::fixed(static_cast<double>(std::bit_cast<float>(bytes_to_u32(c))), 4)
                           : unknown_tag(item->number);
      break;
    case bacnet::app_tag::double_real:
      if (c.size() == 8) {
        const std::uint64_t bits = (std::uint64_t{bytes_to_u32(c)} << 32) | bytes_to_u32(c.subspan(4));
        text = text::fixed(std::bit_cast<double>(bits), 6);
      } else {
        text = unknown_tag(item->number);
      }
      break;
    case bacnet::app_tag::character_string:
      // A character set other than UTF-8 stays part of the text.
      text = c.empty() ? unknown_tag(item->number)
                       : bacnet::sanitize_utf8(c[0] == bacnet::charset::utf8 && c.size() > 1 ? c.subspan(1) : c);
      break;
    case bacnet::app_tag::date: text = text::hex_upper(c); break;
    case bacnet::app_tag::object_id:
      if (c.size() == 4) {
        const std::uint32_t raw = bytes_to_u32(c);
        text = "object_" + std::to_string(raw >> 22) + ":" + std::to_string(raw & bacnet::kMaxInstance);
      } else {
        text = unknown_tag(item->number);
      }
      break;
    default: text = unknown_tag(item->number); break;
  }
  return {std::move(text), item->end()};
}

Parsed parse_schedule_value(bacnet::ByteSpan data, std::size_t at) {
  auto item = walk::item_at(data, at);
  if (!item) return {"", data.size()};
  if (!item->context) return parse_application_value(data, at);
  if (item->closing()) return {"", item->end()};
  if (item->opening()) {  // a constructed value: named by its tag, passed as a whole
    return {"ctx_tag_" + std::to_string(item->number),
            walk::after_matching_close(data, *item, walk::Nesting::Every).value_or(data.size())};
  }
  if (!walk::fits(data, *item)) return {"", data.size()};
  const std::size_t next = item->end();
  const auto c = walk::content_of(data, *item);
  if (c.empty()) return {"", next};
  if ((c[0] & 0x08) != 0) return {"ctx_tag_" + std::to_string(item->number), next};

  // The content is one application-tagged item.
  auto inner = walk::item_at(c, 0);
  if (!inner || inner->lvt == 7 || !walk::fits(c, *inner)) return {"", next};
  const auto tag_text = "tag_" + std::to_string(inner->number);
  switch (inner->number) {
    case bacnet::app_tag::null:
    case bacnet::app_tag::boolean:
    case bacnet::app_tag::unsigned_int:
    case bacnet::app_tag::signed_int:
    case bacnet::app_tag::enumerated: return {parse_application_value(c, 0).text, next};
    case bacnet::app_tag::real: return {inner->length == 4 ? parse_application_value(c, 0).text : tag_text, next};
    case bacnet::app_tag::double_real:
      return {inner->length == 8 ? parse_application_value(c, 0).text : tag_text, next};
    case bacnet::app_tag::character_string:
      return {inner->length > 0 ? parse_application_value(c, 0).text : tag_text, next};
    default: return {tag_text, next};
  }
}

}  // namespace pq_bacnet::schedule::detail
