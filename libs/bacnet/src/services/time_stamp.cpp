/*
 * Encodes and reads BACnet time stamps and date-time pairs. A time stamp is a choice of a time
 * [0], a sequence number [1], or a date-time enclosed in [2]. encode_time_stamp and
 * read_time_stamp wrap that choice in an outer enclosing tag chosen by the caller.
 */
#include "bacnet/services/time_stamp.hpp"

#include "service_util.hpp"

namespace bacnet {

void encode_date_time(Bytes& out, const DateTime& v) {
  encode_date(out, v.date);
  encode_time(out, v.time);
}

Result<DateTime> read_date_time(TagReader& r) {
  DateTime v;
  BN_ASSIGN(v.date, r.app_date());
  BN_ASSIGN(v.time, r.app_time());
  return v;
}

void encode_time_stamp_choice(Bytes& out, const TimeStamp& v) {
  if (const auto* t = std::get_if<Time>(&v)) {
    encode_context_time(out, 0, *t);
  } else if (const auto* s = std::get_if<std::uint32_t>(&v)) {
    encode_context_unsigned(out, 1, *s);
  } else {
    encode_opening_tag(out, 2);
    encode_date_time(out, std::get<DateTime>(v));
    encode_closing_tag(out, 2);
  }
}

Result<TimeStamp> read_time_stamp_choice(TagReader& outer) {
  // Works on a copy so that outer advances only when the whole choice decodes.
  TagReader r = outer;
  TimeStamp ts;
  if (r.peek_context(0)) {
    BN_ASSIGN(ts, r.context_time(0));
  } else if (r.peek_context(1)) {
    BN_ASSIGN(std::uint32_t seq, r.context_unsigned32(1));
    // Sequence numbers above 65535 are rejected even though the tag holds 32 bits.
    if (seq > 65535) return fail("Sequence number out of range");
    ts = seq;
  } else {
    BN_ASSIGN(ByteSpan dt, r.enclosed(2));
    TagReader d(dt);
    BN_ASSIGN(ts, read_date_time(d));
    BN_TRY(expect_end(d));
  }
  outer = r;
  return ts;
}

// Reads choices back to back until the data ends, and empty data gives an empty list.
Result<std::vector<TimeStamp>> decode_time_stamps(ByteSpan data) {
  TagReader r(data);
  std::vector<TimeStamp> out;
  while (!r.at_end()) {
    BN_ASSIGN(TimeStamp ts, read_time_stamp_choice(r));
    out.push_back(ts);
  }
  return out;
}

void encode_time_stamp(Bytes& out, std::uint8_t tag, const TimeStamp& v) {
  encode_opening_tag(out, tag);
  encode_time_stamp_choice(out, v);
  encode_closing_tag(out, tag);
}

Result<TimeStamp> read_time_stamp(TagReader& outer, std::uint8_t tag) {
  // The probe copy leaves outer unchanged if the enclosure or its contents fail.
  TagReader probe = outer;
  BN_ASSIGN(ByteSpan inner, probe.enclosed(tag));
  TagReader r(inner);
  BN_ASSIGN(TimeStamp ts, read_time_stamp_choice(r));
  BN_TRY(expect_end(r));
  outer = probe;
  return ts;
}

}  // namespace bacnet
