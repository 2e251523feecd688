// The ReadRange answer walk: the log records of the item data with their value texts.
#include <algorithm>
#include <array>

#include <bacnet/object_id.hpp>
#include <bacnet/tags.hpp>
#include <bacnet/values.hpp>

#include "number_text.hpp"
#include "pq_bacnet/trend.hpp"
#include "tag_walk.hpp"

namespace pq_bacnet::trend {

namespace {

using bacnet::TagHeader;

// "0x1A" for tag numbers in the texts of reserved types.
std::string tag_hex(std::uint8_t number) { return "0x" + text::hex_upper(bacnet::ByteSpan(&number, 1)); }

// Real, Double, Date, Time and Object Identifier read their fixed number of octets from the start
// of the content; none when those run past the end of the answer.
std::optional<bacnet::ByteSpan> fixed(bacnet::ByteSpan d, const TagHeader& item, std::size_t n) {
  if (item.content_offset() > d.size() || d.size() - item.content_offset() < n) return std::nullopt;
  return d.subspan(item.content_offset(), n);
}

std::string real_text(bacnet::ByteSpan d, const TagHeader& item) {
  auto c = fixed(d, item, 4);
  if (!c) return "null";
  return text::fixed(static_cast<double>(*bacnet::decode_real(*c)), 2);
}

std::string bit_string_text(bacnet::ByteSpan c) {
  if (c.empty()) return "null";
  std::string out = "bits(" + std::to_string(c[0] & 7) + "unused):";
  for (std::uint8_t b : c.subspan(1))
    for (int bit = 7; bit >= 0; --bit) out += ((b >> bit) & 1) ? '1' : '0';
  return out;
}

std::string unsigned_text(bacnet::ByteSpan c) {
  auto v = walk::unsigned_of(c);
  return v ? std::to_string(*v) : "0";
}

std::string signed_text(bacnet::ByteSpan c) {
  auto v = walk::signed_of(c);
  return v ? std::to_string(*v) : "0";
}

std::string application_text(bacnet::ByteSpan d, const TagHeader& item) {
  const bool whole = walk::fits(d, item);
  const auto c = walk::content_of(d, item);
  switch (item.number) {
    case bacnet::app_tag::null:
      return "null";
    case bacnet::app_tag::boolean:
      return item.lvt != 0 ? "true" : "false";
    case bacnet::app_tag::unsigned_int:
    case bacnet::app_tag::enumerated:
      return whole ? unsigned_text(c) : "null";
    case bacnet::app_tag::signed_int:
      return whole ? signed_text(c) : "null";
    case bacnet::app_tag::real:
      return real_text(d, item);
    case bacnet::app_tag::double_real: {
      auto f = fixed(d, item, 8);
      if (!f) return "null";
      return text::fixed(*bacnet::decode_double(*f), 2);
    }
    case bacnet::app_tag::octet_string:
      return whole ? "0x" + text::hex_upper(c) : "null";
    case bacnet::app_tag::character_string:
      return whole && c.size() >= 2 ? bacnet::sanitize_utf8(c.subspan(1)) : "null";
    case bacnet::app_tag::bit_string:
      return whole ? bit_string_text(c) : "null";
    case bacnet::app_tag::date: {
      auto f = fixed(d, item, 4);
      return f ? walk::date_text((*f)[0], (*f)[1], (*f)[2]) : "null";
    }
    case bacnet::app_tag::time: {
      auto f = fixed(d, item, 4);
      return f ? walk::time_text((*f)[0], (*f)[1], (*f)[2]) : "null";
    }
    case bacnet::app_tag::object_id: {
      auto f = fixed(d, item, 4);
      if (!f) return "null";
      const auto id = bacnet::unpack_object_id(walk::leading_unsigned(*f));
      return "obj:" + std::to_string(id.type) + ":" + std::to_string(id.instance);
    }
    default:
      if (!whole) return "[unknown tag " + tag_hex(item.number) + "]";
      return "[tag " + tag_hex(item.number) + ": " + text::hex_upper(c.first(std::min<std::size_t>(c.size(), 8))) + "]";
  }
}

// The log datum: one context-tagged item whose tag number names its kind. Its text goes into
// `text`; returns the position after it.
std::size_t read_datum(bacnet::ByteSpan d, const TagHeader& item, std::string& text) {
  if (item.closing()) {  // an empty datum
    text = "null";
    return item.offset;
  }
  if (item.opening()) {
    text = "[context:" + std::to_string(item.number) + "]";
    if (item.number == 10) {  // any value: the application-tagged item inside
      if (auto inner = bacnet::tag_header_at(d, item.end()); inner && !inner->context)
        text = application_text(d, *inner);
    }
    return walk::after_matching_close(d, item, walk::Nesting::SameNumber).value_or(d.size());
  }
  if (!item.context) {
    text = application_text(d, item);
    return std::min(item.end(), d.size());
  }
  if (!walk::fits(d, item)) {
    text = "null";
    return d.size();
  }
  const auto c = walk::content_of(d, item);
  switch (item.number) {
    case 0:
    case 6:
      text = bit_string_text(c);
      break;
    case 1:
      text = c.empty() ? "null" : c[0] != 0 ? "true" : "false";
      break;
    case 2:
    case 9:
      text = real_text(d, item);
      break;
    case 3:
    case 4:
      text = unsigned_text(c);
      break;
    case 5:
      text = signed_text(c);
      break;
    case 7:
      text = "null";
      break;
    default:
      text = "[context:" + std::to_string(item.number) + "]";
      break;
  }
  return item.end();
}

// "inAlarm, overridden" from the status-flags bit string; none when no flag is set.
std::optional<std::string> status_flags_text(bacnet::ByteSpan c) {
  static constexpr auto kFlags = std::to_array<std::pair<std::uint8_t, const char*>>(
      {{0x80, "inAlarm"}, {0x40, "fault"}, {0x20, "overridden"}, {0x10, "outOfService"}});
  if (c.size() < 2) return std::nullopt;
  std::string out;
  for (const auto& [mask, name] : kFlags) {
    if ((c[1] & mask) == 0) continue;
    if (!out.empty()) out += ", ";
    out += name;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// "2024-03-05" from the content of a Date, and "T14:07:09" after it from that of a Time.
StampText stamp_text(bacnet::ByteSpan date, std::optional<bacnet::ByteSpan> time) {
  char stamp[32];  // "2154-254-254T254:254:254" at most, and the 16 chars each writer may use
  char* end = walk::put_date(stamp, date[0], date[1], date[2]);
  if (time) {
    *end++ = 'T';
    end = walk::put_time(end, (*time)[0], (*time)[1], (*time)[2]);
  }
  return std::string_view(stamp, static_cast<std::size_t>(end - stamp));
}

// One record after its opening tag 0, read in place; returns the position after it.
std::size_t read_record(bacnet::ByteSpan d, std::size_t p, std::vector<LogRecord>& records) {
  LogRecord& record = records.emplace_back();
  bool datum = false;
  bool open_datum = false;  // the opening tag of [1] passed
  if (auto date = walk::whole_header_at(d, p);
      date && date->is_application(bacnet::app_tag::date) && date->length == 4) {
    p = date->end();
    std::optional<bacnet::ByteSpan> time;
    if (auto t = walk::whole_header_at(d, p); t && t->is_application(bacnet::app_tag::time) && t->length == 4) {
      time = d.subspan(t->content_offset(), 4);
      p = t->end();
    }
    record.timestamp = stamp_text(d.subspan(date->content_offset(), 4), time);
  }
  // The rest of the time stamp up to its closing tag, unless the datum or another closing tag
  // comes first.
  while (auto item = walk::whole_header_at(d, p)) {
    if (item->is_opening(1) || (item->closing() && item->number != 0)) break;
    p = item->end();
    if (item->closing()) break;
  }
  if (auto open = bacnet::tag_header_at(d, p); open && open->is_opening(1)) {
    p = open->end();
    open_datum = true;
  }

  if (open_datum) {
    if (auto item = bacnet::tag_header_at(d, p)) {
      p = read_datum(d, *item, record.value);
      datum = true;
    } else {
      p = d.size();
    }
    if (auto close = bacnet::tag_header_at(d, p); close && close->is_closing(1)) p = close->end();
  }
  if (!datum) record.value = "null";

  if (auto flags = walk::whole_header_at(d, p); flags && flags->is_context(2) && flags->length >= 1) {
    record.status_flags = status_flags_text(walk::content_of(d, *flags));
    p = flags->end();
  }
  return p;
}

// The records inside [5]; returns the position after its closing tag, or the end.
std::size_t read_item_data(bacnet::ByteSpan d, std::size_t p, std::vector<LogRecord>& records) {
  while (auto item = bacnet::tag_header_at(d, p)) {
    if (item->is_closing(5)) return item->end();
    if (item->is_opening(0)) {
      p = read_record(d, item->end(), records);
    } else if (walk::fits(d, *item)) {
      p = item->end();
    } else {
      break;
    }
  }
  return d.size();
}

// The fewest octets a record is walked from: its opening tag and a closing tag.
constexpr std::size_t kSmallestRecord = 2;

}  // namespace

TrendLogData parse_read_range_answer(std::uint32_t instance, bacnet::ByteSpan answer) {
  TrendLogData out;
  out.object_instance = instance;
  std::optional<std::uint32_t> item_count;
  std::size_t p = 0;
  bool readable = true;
  for (int skipped = 0; skipped < 2 && readable; ++skipped) {  // object and property identifiers
    auto item = walk::whole_header_at(answer, p);
    readable = item.has_value();
    if (item) p = item->end();
  }
  if (auto index = walk::whole_header_at(answer, p); readable && index && index->primitive() && index->number == 2)
    p = index->end();
  while (readable) {
    auto item = walk::whole_header_at(answer, p);
    if (!item) break;
    if (item->is_context(4)) {
      if (auto v = walk::unsigned_of(walk::content_of(answer, *item))) item_count = *v;
      p = item->end();
    } else if (item->is_opening(5)) {
      // The item count says how many records follow; the answer's size caps what it may claim.
      out.records.reserve(std::min<std::size_t>(item_count.value_or(0), answer.size() / kSmallestRecord));
      p = read_item_data(answer, item->end(), out.records);
    } else {
      p = item->end();
    }
  }
  out.total_count = item_count && *item_count != 0 ? *item_count : static_cast<std::uint32_t>(out.records.size());
  return out;
}

}  // namespace pq_bacnet::trend
