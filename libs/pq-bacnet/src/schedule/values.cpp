/*
 * Reads the time and the value of a schedule time-value pair as text. Each reader returns the
 * position after what it read, so a walk can go on from there. parse_schedule_value hands
 * application-tagged values, and the application item inside a primitive context tag, to
 * parse_application_value; constructed values are only named. Unreadable input gives empty text,
 * and a header that cannot be read moves the position to the data's end, which ends a walk.
 */
#include "values.hpp"

#include <algorithm>
#include <bit>

#include <bacnet/tags.hpp>
#include <bacnet/values.hpp>

#include "number_text.hpp"
#include "tag_walk.hpp"
#include "value_texts.hpp"

namespace pq_bacnet::schedule::detail {

std::optional<Parsed> read_time_value_time(bacnet::ByteSpan data, std::size_t at) {
  auto item = walk::whole_header_at(data, at);
  if (!item || !item->primitive() || item->length != 4) return std::nullopt;
  const auto c = walk::content_of(data, *item);
  // Only application-tagged times are range-checked. The fourth octet, hundredths, is dropped:
  // octets 14, 7, 9, 0 give "14:07:09".
  if (!item->context && (c[0] >= 24 || c[1] >= 60 || c[2] >= 60)) return std::nullopt;
  return Parsed{walk::time_text(c[0], c[1], c[2]), item->end()};
}

Parsed parse_application_value(bacnet::ByteSpan data, std::size_t at) {
  auto item = bacnet::tag_header_at(data, at);
  if (!item) return {"", data.size()};
  // Context tags, and items whose content runs past the data, give empty text; the next position
  // is kept within the data.
  if (item->context || item->lvt > 5 || !walk::fits(data, *item)) return {"", std::min(item->end(), data.size())};
  auto text =
      walk::application_value_text(item->number, item->lvt, walk::content_of(data, *item), walk::kScheduleValueTexts);
  return {text ? std::move(*text) : walk::unknown_tag_text(item->number), item->end()};
}

Parsed parse_schedule_value(bacnet::ByteSpan data, std::size_t at) {
  auto item = bacnet::tag_header_at(data, at);
  if (!item) return {"", data.size()};
  if (!item->context) return parse_application_value(data, at);
  if (item->closing()) return {"", item->end()};
  // The whole constructed element is passed with every nested pair counted. If no matching close
  // is found, the position goes to the end.
  if (item->opening()) {  // a constructed value: named by its tag, passed as a whole
    return {"ctx_tag_" + std::to_string(item->number),
            walk::after_matching_close(data, *item, walk::Nesting::Every).value_or(data.size())};
  }
  if (!walk::fits(data, *item)) return {"", data.size()};
  // The position after a wrapped value is always the wrapper's end, whatever the size of the item
  // inside it.
  const std::size_t next = item->end();
  const auto c = walk::content_of(data, *item);
  if (c.empty()) return {"", next};
  if (bacnet::tag_octet(c[0]).context) return {"ctx_tag_" + std::to_string(item->number), next};

  // The content is one application-tagged item.
  auto inner = bacnet::tag_header_at(c, 0);
  if (!inner || inner->lvt == 7 || !walk::fits(c, *inner)) return {"", next};
  const auto tag_text = "tag_" + std::to_string(inner->number);
  switch (inner->number) {
    case bacnet::app_tag::null:
    case bacnet::app_tag::boolean:
    case bacnet::app_tag::unsigned_int:
    case bacnet::app_tag::signed_int:
    case bacnet::app_tag::enumerated:
      return {parse_application_value(c, 0).text, next};
    case bacnet::app_tag::real:
      // Real and Double are read only at their exact sizes: a Real of 2 octets gives "tag_4"
      // instead of a number.
      return {inner->length == 4 ? parse_application_value(c, 0).text : tag_text, next};
    case bacnet::app_tag::double_real:
      return {inner->length == 8 ? parse_application_value(c, 0).text : tag_text, next};
    case bacnet::app_tag::character_string:
      return {inner->length > 0 ? parse_application_value(c, 0).text : tag_text, next};
    default:
      return {tag_text, next};
  }
}

}  // namespace pq_bacnet::schedule::detail
