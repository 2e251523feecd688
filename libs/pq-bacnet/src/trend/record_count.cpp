// The Record_Count answer: a ReadProperty-ACK whose value is one Unsigned.
#include <bacnet/tags.hpp>

#include "number_text.hpp"
#include "pq_bacnet/trend.hpp"
#include "tag_walk.hpp"

namespace pq_bacnet::trend {

Outcome<std::uint32_t> parse_record_count_answer(bacnet::ByteSpan answer) {
  auto failed = [](std::string text) {
    return tv::unexpected(ProtocolError::read_failed("ReadProperty-Ack: " + std::move(text)));
  };
  std::size_t p = 0;
  for (int skipped = 0; skipped < 2; ++skipped) {  // object and property identifiers
    auto item = bacnet::tag_header_at(answer, p);
    if (!item) return failed("empty value for RecordCount");
    p = item->end();
  }
  if (auto index = bacnet::tag_header_at(answer, p); index && index->primitive() && index->number == 2)
    p = index->end();
  auto open = bacnet::tag_header_at(answer, p);  // the opening tag 3 of the value
  if (!open) return failed("empty value for RecordCount");
  p = open->end();
  if (p >= answer.size()) return failed("empty value for RecordCount");

  // The tag octet's own number field names what was found, an extended number as 15.
  const auto octet = bacnet::tag_octet(answer[p]);
  if (octet.number != bacnet::app_tag::unsigned_int || octet.context)
    return failed("expected unsigned tag (0x02), got 0x" + text::hex_upper(bacnet::ByteSpan(&octet.number, 1)));
  auto value = bacnet::tag_header_at(answer, p);
  if (!value) return failed("truncated extended length");
  if (!walk::fits(answer, *value)) return failed("truncated value");
  auto count = walk::unsigned_of(walk::content_of(answer, *value));
  if (!count) return failed("unexpected unsigned length " + std::to_string(value->length));
  return *count;
}

}  // namespace pq_bacnet::trend
