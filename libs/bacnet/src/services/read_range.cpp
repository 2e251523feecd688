/*
 * Encodes and decodes ReadRange requests and acknowledgements, and the log records carried in an
 * acknowledgement's item data. A request picks one of three range forms: by position [3], by
 * sequence [6] or by time [7]. Each form is an enclosed reference followed by a signed count. The
 * ack decoder keeps item data as raw octets, and decode_log_records then parses them into
 * timestamp, datum and optional status flags, mirroring encode_log_record.
 */
#include "bacnet/services/read_range.hpp"

#include <limits>

#include "service_util.hpp"

namespace bacnet {
namespace {

// Narrows a decoded 64-bit count to 32 bits and passes an earlier error through unchanged. For
// example, 3000000000 is above 2147483647 and yields kOutOfRange, while -5 converts unchanged.
Result<std::int32_t> to_count(Result<std::int64_t> v) {
  if (!v) return tv::unexpected(v.error());
  if (*v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
    return fail(kOutOfRange);
  return static_cast<std::int32_t>(*v);
}

Result<std::int32_t> app_count(TagReader& r) {
  auto h = r.peek();
  if (!h) return tv::unexpected(h.error());
  // Checking the tag first means the std::get below relies on value() producing an int64_t for a
  // signed application tag.
  if (!h->is_application(app_tag::signed_int)) return fail("Expected a signed count");
  BN_ASSIGN(Value v, r.value());
  return to_count(std::get<std::int64_t>(v));
}

}  // namespace

// form is handed to the reference and count encoders to choose how integers are written. The time
// reference is written as an application date followed by a time.
Result<Bytes> encode_read_range_request(const ReadRangeRequest& q, IntegerForm form) {
  Bytes out;
  BN_TRY(encode_context_object_id(out, 0, q.object));
  encode_context_enumerated(out, 1, q.property);
  if (q.array_index) encode_context_unsigned(out, 2, *q.array_index);
  if (const auto* p = std::get_if<RangeByPosition>(&q.range)) {
    encode_opening_tag(out, 3);
    encode_unsigned(out, app_tag::unsigned_int, false, p->reference_index, form);
    encode_signed(out, app_tag::signed_int, false, p->count, form);
    encode_closing_tag(out, 3);
  } else if (const auto* s = std::get_if<RangeBySequence>(&q.range)) {
    encode_opening_tag(out, 6);
    encode_unsigned(out, app_tag::unsigned_int, false, s->reference_sequence, form);
    encode_signed(out, app_tag::signed_int, false, s->count, form);
    encode_closing_tag(out, 6);
  } else if (const auto* t = std::get_if<RangeByTime>(&q.range)) {
    encode_opening_tag(out, 7);
    encode_date_time(out, t->reference_time);
    encode_signed(out, app_tag::signed_int, false, t->count, form);
    encode_closing_tag(out, 7);
  }
  return out;
}

Result<ReadRangeRequest> decode_read_range_request(ByteSpan data) {
  TagReader r(data);
  ReadRangeRequest q;
  BN_ASSIGN(q.object, r.context_object_id(0));
  BN_ASSIGN(q.property, r.context_enumerated(1));
  BN_ASSIGN(q.array_index, r.optional_context_unsigned32(2));
  // Reference index and sequence are read as application unsigned values and must fit in 32 bits,
  // so 4294967296 fails with kOutOfRange.
  auto read_ref = [](TagReader& in) -> Result<std::uint32_t> {
    BN_ASSIGN(std::uint64_t v, in.app_unsigned());
    if (v > std::numeric_limits<std::uint32_t>::max()) return fail(kOutOfRange);
    return static_cast<std::uint32_t>(v);
  };
  // Tries the three forms in order and decodes at most one, the first whose opening tag comes
  // next. If none is present, range keeps its default value and only the end check below runs.
  for (std::uint8_t tag : {std::uint8_t{3}, std::uint8_t{6}, std::uint8_t{7}}) {
    if (!r.peek_opening(tag)) continue;
    BN_ASSIGN(ByteSpan inner, r.enclosed(tag));
    TagReader in(inner);
    if (tag == 3) {
      RangeByPosition p;
      BN_ASSIGN(p.reference_index, read_ref(in));
      BN_ASSIGN(p.count, app_count(in));
      q.range = p;
    } else if (tag == 6) {
      RangeBySequence s;
      BN_ASSIGN(s.reference_sequence, read_ref(in));
      BN_ASSIGN(s.count, app_count(in));
      q.range = s;
    } else {
      RangeByTime t;
      BN_ASSIGN(t.reference_time, read_date_time(in));
      BN_ASSIGN(t.count, app_count(in));
      q.range = t;
    }
    // Each enclosed form must be consumed exactly, so an extra item after the count fails.
    BN_TRY(expect_end(in));
    break;
  }
  BN_TRY(expect_end(r));
  return q;
}

Result<Bytes> encode_read_range_ack(const ReadRangeAck& a) {
  Bytes out;
  BN_TRY(encode_context_object_id(out, 0, a.object));
  encode_context_enumerated(out, 1, a.property);
  if (a.array_index) encode_context_unsigned(out, 2, *a.array_index);
  encode_context_bit_string(out, 3, a.result_flags);
  encode_context_unsigned(out, 4, a.item_count);
  encode_opening_tag(out, 5);
  // Item data is copied in verbatim between the [5] tags, so it must already be encoded, for
  // example by encode_log_record.
  out.insert(out.end(), a.item_data.begin(), a.item_data.end());
  encode_closing_tag(out, 5);
  if (a.first_sequence_number) encode_context_unsigned(out, 6, *a.first_sequence_number);
  return out;
}

Result<ReadRangeAck> decode_read_range_ack(ByteSpan data) {
  TagReader r(data);
  ReadRangeAck a;
  BN_ASSIGN(a.object, r.context_object_id(0));
  BN_ASSIGN(a.property, r.context_enumerated(1));
  BN_ASSIGN(a.array_index, r.optional_context_unsigned32(2));
  BN_ASSIGN(a.result_flags, r.context_bit_string(3));
  // item_count is decoded independently of item_data, and the two are not compared here.
  BN_ASSIGN(a.item_count, r.context_unsigned32(4));
  BN_ASSIGN(a.item_data, r.enclosed(5));
  BN_ASSIGN(a.first_sequence_number, r.optional_context_unsigned32(6));
  BN_TRY(expect_end(r));
  return a;
}

// Writes one log record: the timestamp enclosed in [0], then the datum enclosed in [1] with its
// own context tag chosen by alternative, then optional status flags as [2].
void encode_log_record(Bytes& out, const LogRecord& rec) {
  encode_opening_tag(out, 0);
  encode_date_time(out, rec.timestamp);
  encode_closing_tag(out, 0);
  encode_opening_tag(out, 1);
  struct Visitor {
    Bytes& out;
    void operator()(const LogStatus& s) { encode_context_bit_string(out, 0, s.flags); }
    void operator()(bool b) { encode_context_boolean(out, 1, b); }
    void operator()(float f) { encode_context_real(out, 2, f); }
    void operator()(const Enumerated& e) { encode_context_enumerated(out, 3, e.value); }
    void operator()(std::uint64_t u) { encode_context_unsigned(out, 4, u); }
    void operator()(std::int64_t i) { encode_context_signed(out, 5, i); }
    void operator()(const BitString& b) { encode_context_bit_string(out, 6, b); }
    // A null datum is an empty context tag 7 with length 0, and read_datum accepts only that
    // length.
    void operator()(const LogNull&) { encode_tag(out, 7, true, 0); }
    void operator()(const ErrorInfo& e) {
      encode_opening_tag(out, 8);
      encode_enumerated(out, e.error_class);
      encode_enumerated(out, e.error_code);
      encode_closing_tag(out, 8);
    }
    void operator()(const LogTimeChange& t) { encode_context_real(out, 9, t.seconds); }
    void operator()(const LogAnyValue& a) {
      encode_opening_tag(out, 10);
      // A value that cannot be encoded (object id out of range) is left out.
      for (const Value& v : a.values) (void)encode_value(out, v);
      encode_closing_tag(out, 10);
    }
  };
  std::visit(Visitor{out}, rec.datum);
  encode_closing_tag(out, 1);
  if (rec.status_flags) encode_context_bit_string(out, 2, *rec.status_flags);
}

namespace {

// The datum at r, up to the closing tag of [1].
Result<LogDatum> read_datum(TagReader& r) {
  // The context tag number selects the alternative. Each branch then reads with the matching tag,
  // so the header is checked again during the read.
  auto h = r.peek();
  if (!h) return tv::unexpected(h.error());
  if (!h->context) return fail("Log datum must be context tagged");
  switch (h->number) {
    case 0: {
      BN_ASSIGN(BitString b, r.context_bit_string(0));
      return LogDatum{LogStatus{std::move(b)}};
    }
    case 1: {
      BN_ASSIGN(bool b, r.context_boolean(1));
      return LogDatum{b};
    }
    case 2: {
      BN_ASSIGN(float f, r.context_real(2));
      return LogDatum{f};
    }
    case 3: {
      BN_ASSIGN(std::uint32_t e, r.context_enumerated(3));
      return LogDatum{Enumerated{e}};
    }
    case 4: {
      BN_ASSIGN(std::uint64_t u, r.context_unsigned(4));
      return LogDatum{u};
    }
    case 5: {
      BN_ASSIGN(std::int64_t i, r.context_signed(5));
      return LogDatum{i};
    }
    case 6: {
      BN_ASSIGN(BitString b, r.context_bit_string(6));
      return LogDatum{std::move(b)};
    }
    case 7: {
      TagHeader th;
      if (!h->is_context(7) || h->length != 0) return fail("Invalid null datum");
      // The null case consumes its header directly, since it has no content octets.
      BN_TRY(r.read(th));
      return LogDatum{LogNull{}};
    }
    case 8: {
      BN_ASSIGN(ByteSpan inner, r.enclosed(8));
      TagReader e(inner);
      ErrorInfo info;
      BN_ASSIGN(info.error_class, e.app_enumerated());
      BN_ASSIGN(info.error_code, e.app_enumerated());
      BN_TRY(expect_end(e));
      return LogDatum{info};
    }
    case 9: {
      BN_ASSIGN(float f, r.context_real(9));
      return LogDatum{LogTimeChange{f}};
    }
    case 10: {
      BN_ASSIGN(ByteSpan inner, r.enclosed(10));
      // Values inside [10] are decoded as a list, and an empty enclosure gives an empty list.
      BN_ASSIGN(std::vector<Value> values, decode_values(inner));
      return LogDatum{LogAnyValue{std::move(values)}};
    }
    default:
      return fail("Unknown log datum " + std::to_string(h->number));
  }
}

// One record, read into `rec`.
Result<void> read_record(TagReader& r, LogRecord& rec) {
  BN_TRY(r.expect_opening(0));
  BN_ASSIGN(rec.timestamp, read_date_time(r));
  BN_TRY(r.expect_closing(0));
  BN_TRY(r.expect_opening(1));
  BN_ASSIGN(rec.datum, read_datum(r));
  BN_TRY(r.expect_closing(1));
  // Status flags are optional and are read only when context tag 2 comes next.
  if (r.peek_context(2)) {
    BN_ASSIGN(rec.status_flags, r.context_bit_string(2));
  }
  return {};
}

}  // namespace

Result<std::vector<LogRecord>> decode_log_records(ByteSpan item_data) {
  TagReader r(item_data);
  std::vector<LogRecord> out;
  while (!r.at_end()) BN_TRY(read_record(r, out.emplace_back()));
  return out;
}

}  // namespace bacnet
