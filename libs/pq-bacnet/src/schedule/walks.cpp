// The walks over the four Schedule answers.
#include <array>

#include <bacnet/object_id.hpp>
#include <bacnet/tags.hpp>

#include "pq_bacnet/schedule.hpp"
#include "tag_walk.hpp"
#include "values.hpp"

namespace pq_bacnet::schedule {

namespace {

// Days are named by position: the first day read is Monday, and at most seven days are read.
constexpr auto kDayNames =
    std::to_array<const char*>({"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"});

// Past a leading opening tag (the [3] around the property value).
std::size_t value_start(bacnet::ByteSpan value) {
  auto item = bacnet::tag_header_at(value, 0);
  return item && item->opening() ? item->end() : 0;
}

// Only an application Date with four content octets counts; its day-of-week octet is not used.
std::optional<std::string> date_at(bacnet::ByteSpan value, const bacnet::TagHeader& item) {
  if (!item.is_application(bacnet::app_tag::date)) return std::nullopt;
  const auto c = walk::content_of(value, item);
  if (c.size() != 4) return std::nullopt;
  return walk::date_text(c[0], c[1], c[2]);
}

}  // namespace

// Skips the first tag, the object identifier, and then a context tag 1, the property identifier,
// when one follows. The rest starts with the value's opening tag. The result is empty when nothing
// follows the object identifier.
bacnet::ByteSpan strip_read_property_response(bacnet::ByteSpan ack) {
  auto object = bacnet::tag_header_at(ack, 0);
  if (!object || object->end() >= ack.size()) return {};
  std::size_t p = object->end();
  if (auto property = bacnet::tag_header_at(ack, p); property && property->context && property->number == 1)
    p = property->end();
  return p < ack.size() ? ack.subspan(p) : bacnet::ByteSpan{};
}

std::vector<DaySchedule> parse_weekly_schedule(bacnet::ByteSpan value) {
  std::vector<DaySchedule> days;
  std::size_t p = value_start(value);
  for (std::size_t day = 0; day < kDayNames.size() && p < value.size(); ++day) {
    auto start = walk::whole_header_at(value, p);
    // A closing tag here, the end of the property value, ends the week.
    if (!start || start->closing()) break;
    // A day is either an opening-tagged list of pairs or, when it has no opening tag, the flat
    // pairs up to the next closing tag.
    const bool in_list = start->opening();
    if (in_list) p = start->end();

    DaySchedule schedule{kDayNames[day], {}};
    while (auto item = walk::whole_header_at(value, p)) {
      if (item->closing()) {
        p = item->end();
        break;
      }
      if (item->opening()) {
        if (in_list) break;  // the next day's list
        // One pair wrapped in a constructed element.
        p = item->end();
        // A wrapped pair without a readable time keeps an empty time.
        std::string time;
        if (auto t = detail::read_time_value_time(value, p)) {
          time = std::move(t->text);
          p = t->next;
        }
        auto v = detail::parse_schedule_value(value, p);
        p = v.next;
        if (auto close = bacnet::tag_header_at(value, p); close && close->closing()) p = close->end();
        schedule.entries.push_back({std::move(time), std::move(v.text)});
        continue;
      }
      // A flat pair is a time followed by its value; any other item is stepped over.
      if (auto t = detail::read_time_value_time(value, p)) {
        auto v = detail::parse_schedule_value(value, t->next);
        schedule.entries.push_back({std::move(t->text), std::move(v.text)});
        p = v.next;
      } else {
        p = item->end();
      }
    }
    // When no whole header is left, the position jumps to the end, so no further days are added.
    if (!walk::whole_header_at(value, p)) p = value.size();
    days.push_back(std::move(schedule));
  }
  return days;
}

std::optional<std::string> parse_schedule_default(bacnet::ByteSpan value) {
  const std::size_t p = value_start(value);
  if (p >= value.size()) return std::nullopt;
  auto text = detail::parse_application_value(value, p).text;
  // Both an unreadable value and a Null default count as no default.
  if (text.empty() || text == "Null") return std::nullopt;
  return text;
}

std::pair<std::optional<std::string>, std::optional<std::string>> parse_effective_period(bacnet::ByteSpan value) {
  std::pair<std::optional<std::string>, std::optional<std::string>> period;
  auto first = walk::whole_header_at(value, value_start(value));
  if (!first) return period;
  period.first = date_at(value, *first);
  // The end date is read only when the start item is whole. Each date is absent unless date_at
  // accepts it.
  if (auto second = walk::whole_header_at(value, first->end())) period.second = date_at(value, *second);
  return period;
}

std::vector<std::string> parse_object_property_references(bacnet::ByteSpan value) {
  std::vector<std::string> references;
  std::size_t p = value_start(value);
  while (auto item = walk::whole_header_at(value, p)) {
    if (item->closing()) break;
    p = item->end();
    // Only a context tag 0 of four octets starts a reference. Anything else is passed over, since
    // p is already past it.
    if (!item->is_context(0) || item->length != 4) continue;
    const auto id = bacnet::unpack_object_id(walk::leading_unsigned(walk::content_of(value, *item)));
    std::string text = "object_" + std::to_string(id.type) + ":" + std::to_string(id.instance);
    // Example: a reference to type 8, instance 3 with property 85 gives "object_8:3.85". Without a
    // readable property tag it stays "object_8:3".
    if (auto property = walk::whole_header_at(value, p); property && property->is_context(1)) {
      if (auto number = walk::unsigned_of(walk::content_of(value, *property))) {
        text += '.';  // apart: GCC 12 at -O3 warns falsely on "." + text
        text += std::to_string(*number);
        p = property->end();
      }
    }
    for (std::uint8_t optional_tag : {std::uint8_t{2}, std::uint8_t{3}}) {  // array index, device
      if (auto extra = walk::whole_header_at(value, p); extra && extra->is_context(optional_tag)) p = extra->end();
    }
    // A closing tag that comes right after a reference is consumed with it.
    if (auto close = walk::whole_header_at(value, p); close && close->closing()) p = close->end();
    references.push_back(std::move(text));
  }
  return references;
}

}  // namespace pq_bacnet::schedule
