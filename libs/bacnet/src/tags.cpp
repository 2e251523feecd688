/*
 * Encodes BACnet tagged values into byte vectors and reads them back through TagReader. Each
 * encoder writes a header with encode_tag (tag number, application or context class, length or
 * value field) and then big-endian content; anonymous helpers pick the integer width and share
 * that path between application and context forms. Decoding starts from detail::any_tag_header,
 * which parses one header at an offset. TagReader keeps pos_ into data_ and moves it past an
 * element only when that element is taken successfully. encode_value and TagReader::value map
 * between whole elements and Value, keeping unrecognized and context-tagged elements as raw
 * Unknown bytes so they can be written back.
 */
#include "bacnet/tags.hpp"

#include <bit>

namespace bacnet {
namespace {

// Appends the low n octets of v, most significant first; higher octets are dropped, so v=0x1234
// with n=2 gives 0x12 0x34 and with n=1 gives only 0x34.
void put_be(Bytes& out, std::uint64_t v, std::size_t n) {
  for (std::size_t i = n; i-- > 0;) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Smallest octet count, 1 to 8, that holds v; zero still takes one octet, and 0x100 stops at n=2
// because 0x100 >> 16 is 0.
std::size_t unsigned_size(std::uint64_t v) {
  std::size_t n = 1;
  while (n < 8 && (v >> (8 * n)) != 0) ++n;
  return n;
}

// Smallest octet count whose two's-complement range holds v: -129 misses n=1 (-128..127) and fits
// n=2 (-32768..32767), and 128 also needs 2. Anything outside the 7-octet range falls through to
// 8.
std::size_t signed_size(std::int64_t v) {
  for (std::size_t n = 1; n < 8; ++n) {
    // The range for n octets is -2^(8n-1) to 2^(8n-1)-1; n stops at 7 here, so the shift never
    // reaches the sign bit of int64_t.
    const std::int64_t lo = -(std::int64_t{1} << (8 * n - 1));
    const std::int64_t hi = (std::int64_t{1} << (8 * n - 1)) - 1;
    if (v >= lo && v <= hi) return n;
  }
  return 8;
}

void put_unsigned(Bytes& out, std::uint8_t tag, bool context, std::uint64_t v) {
  const std::size_t n = unsigned_size(v);
  encode_tag(out, tag, context, static_cast<std::uint32_t>(n));
  put_be(out, v, n);
}

void put_signed(Bytes& out, std::uint8_t tag, bool context, std::int64_t v) {
  const std::size_t n = signed_size(v);
  encode_tag(out, tag, context, static_cast<std::uint32_t>(n));
  // The cast keeps the two's-complement bits and put_be keeps only the low n octets, so -1 becomes
  // the single octet 0xFF and -128 becomes 0x80.
  put_be(out, static_cast<std::uint64_t>(v), n);
}

void put_real(Bytes& out, std::uint8_t tag, bool context, float v) {
  encode_tag(out, tag, context, 4);
  // The float's bit pattern is written big-endian as four octets, so 21.5f becomes 0x41 0xAC 0x00
  // 0x00.
  put_be(out, std::bit_cast<std::uint32_t>(v), 4);
}

void put_quad(Bytes& out, std::uint8_t tag, bool context, std::uint8_t a, std::uint8_t b, std::uint8_t c,
              std::uint8_t d) {
  encode_tag(out, tag, context, 4);
  // The four fields are written as raw octets in the given order, with no range check.
  out.insert(out.end(), {a, b, c, d});
}

Result<void> put_object_id(Bytes& out, std::uint8_t tag, bool context, ObjectId v) {
  auto raw = pack_object_id(v);
  // pack_object_id is checked before anything is appended, so a failure leaves out untouched.
  if (!raw) return tv::unexpected(raw.error());
  encode_tag(out, tag, context, 4);
  put_be(out, *raw, 4);
  return {};
}

void encode_bit_string_content(Bytes& out, std::uint8_t tag, bool context, const BitString& v) {
  // Content is one octet counting unused trailing bits, then the bit octets: 3 bits take 1 octet
  // with 5 unused, giving length 2; an empty BitString gives length 1 with an unused count of 0.
  const std::size_t octets = (v.bits.size() + 7) / 8;
  encode_tag(out, tag, context, static_cast<std::uint32_t>(octets + 1));
  out.push_back(static_cast<std::uint8_t>(octets * 8 - v.bits.size()));
  // Unlike the ByteSpan overload of encode_bit_string, the last octet is copied as stored, without
  // masking its unused bits.
  out.insert(out.end(), v.bits.octets(), v.bits.octets() + octets);
}

void encode_string_content(Bytes& out, std::uint8_t tag, bool context, std::string_view s) {
  // The length counts the character-set octet pushed before the text, so an empty string still has
  // length 1.
  encode_tag(out, tag, context, static_cast<std::uint32_t>(s.size() + 1));
  out.push_back(charset::utf8);
  out.insert(out.end(), s.begin(), s.end());
}

}  // namespace

// Parses one tag header at offset without checking that the content fits in data; skip pairs it
// with tag_header_fault for that. Returns nullopt only when the header itself runs past the end,
// and sets header_size to the octets consumed.
std::optional<TagHeader> detail::any_tag_header(ByteSpan data, std::size_t offset) {
  if (offset >= data.size()) return std::nullopt;
  TagHeader h = tag_octet(data[offset], offset);
  std::size_t p = offset + 1;
  // A tag number nibble of 15 means the real number follows in the next octet.
  if (h.number == 15) {
    if (p >= data.size()) return std::nullopt;
    h.number = data[p++];
    if (!h.context && h.number == app_tag::boolean) h.length = 0;  // its value is in the length field
  }
  // A length field of 5 means an extended length follows: one octet below 254, or 254 followed by
  // 2 octets, or 255 followed by 4, big-endian. For 0x55 0xFE 0x01 0x00 the length is 256 and
  // header_size is 4.
  if (h.lvt == 5) {
    if (p >= data.size()) return std::nullopt;
    const std::uint8_t l = data[p++];
    if (l < 254) {
      h.length = l;
    } else {
      const std::size_t n = l == 254 ? 2 : 4;
      // p never exceeds data.size() here, since every increment followed a bounds check, so the
      // subtraction cannot wrap.
      if (data.size() - p < n) return std::nullopt;
      std::uint32_t v = 0;
      for (std::size_t i = 0; i < n; ++i) v = (v << 8) | data[p++];
      h.length = v;
    }
  }
  h.header_size = p - offset;
  return h;
}

// Builds the error for a header at offset: a parsed header gets whatever tag_header_fault reports
// for it; otherwise the message names what ran out.
Error detail::tag_header_failure(ByteSpan data, std::size_t offset, const std::optional<TagHeader>& h) {
  if (h) return Error{tag_header_fault(data, *h)};
  if (offset >= data.size()) return Error{"Truncated tag"};
  const bool extended_number = tag_octet(data[offset]).number == 15;
  // "Truncated tag number" only when the first octet asks for an extended number and fewer than
  // two octets remain; every other parse failure past the first octet is a truncated length.
  return Error{extended_number && data.size() - offset < 2 ? "Truncated tag number" : "Truncated tag length"};
}

// First octet: number in the high nibble (0xF0 when above 14), 0x08 for context class, and the
// length itself when at most 4, else 5 with an extended length after. Number 20, context, length
// 300 gives 0xFD 0x14 0xFE 0x01 0x2C.
void encode_tag(Bytes& out, std::uint8_t number, bool context, std::uint32_t length) {
  std::uint8_t first = static_cast<std::uint8_t>((number <= 14 ? number << 4 : 0xF0) | (context ? 0x08 : 0));
  // Lengths of 5 or more are always sent as the extended form, so this never yields the 6 and 7
  // values used by opening and closing tags.
  first = static_cast<std::uint8_t>(first | (length <= 4 ? length : 5));
  out.push_back(first);
  if (number > 14) out.push_back(number);
  if (length <= 4) return;
  if (length < 254) {
    out.push_back(static_cast<std::uint8_t>(length));
  } else if (length <= 0xFFFF) {
    out.push_back(254);
    put_be(out, length, 2);
  } else {
    out.push_back(255);
    put_be(out, length, 4);
  }
}

// 0x0E is the context bit plus length field 6; numbers above 14 use 0xFE and a following number
// octet.
void encode_opening_tag(Bytes& out, std::uint8_t number) {
  if (number <= 14) {
    out.push_back(static_cast<std::uint8_t>((number << 4) | 0x0E));
  } else {
    out.push_back(0xFE);
    out.push_back(number);
  }
}

// 0x0F is the context bit plus length field 7; numbers above 14 use 0xFF and a following number
// octet.
void encode_closing_tag(Bytes& out, std::uint8_t number) {
  if (number <= 14) {
    out.push_back(static_cast<std::uint8_t>((number << 4) | 0x0F));
  } else {
    out.push_back(0xFF);
    out.push_back(number);
  }
}

void encode_null(Bytes& out) { out.push_back(0x00); }
// An application boolean keeps its value in the length field with no content octet, which
// decode_application reads back from lvt.
void encode_boolean(Bytes& out, bool v) { out.push_back(v ? 0x11 : 0x10); }

void encode_unsigned(Bytes& out, std::uint64_t v) { put_unsigned(out, app_tag::unsigned_int, false, v); }
void encode_signed(Bytes& out, std::int64_t v) { put_signed(out, app_tag::signed_int, false, v); }
void encode_real(Bytes& out, float v) { put_real(out, app_tag::real, false, v); }
void encode_double(Bytes& out, double v) {
  encode_tag(out, app_tag::double_real, false, 8);
  put_be(out, std::bit_cast<std::uint64_t>(v), 8);
}
void encode_octet_string(Bytes& out, ByteSpan v) {
  encode_tag(out, app_tag::octet_string, false, static_cast<std::uint32_t>(v.size()));
  out.insert(out.end(), v.begin(), v.end());
}
void encode_character_string(Bytes& out, std::string_view utf8) {
  encode_string_content(out, app_tag::character_string, false, utf8);
}
void encode_bit_string(Bytes& out, const BitString& v) {
  encode_bit_string_content(out, app_tag::bit_string, false, v);
}
// Bits come from octets, with missing octets padded as zero and the unused low bits of the last
// octet cleared. For bit_count 10: n=2, unused=6, and the second octet is masked with 0xC0; a
// bit_count of 0 writes only the tag and an unused count of 0.
void encode_bit_string(Bytes& out, ByteSpan octets, std::size_t bit_count) {
  const std::size_t n = (bit_count + 7) / 8;
  const auto unused = static_cast<std::uint8_t>(n * 8 - bit_count);
  encode_tag(out, app_tag::bit_string, false, static_cast<std::uint32_t>(n + 1));
  out.push_back(unused);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = i < octets.size() ? octets[i] : 0;
    out.push_back(i + 1 == n ? static_cast<std::uint8_t>(b & (0xFF << unused)) : b);
  }
}
// Enumerated values use the shortest unsigned width, like unsigned integers.
void encode_enumerated(Bytes& out, std::uint32_t v) { put_unsigned(out, app_tag::enumerated, false, v); }
void encode_date(Bytes& out, const Date& v) { put_quad(out, app_tag::date, false, v.year, v.month, v.day, v.weekday); }
void encode_time(Bytes& out, const Time& v) {
  put_quad(out, app_tag::time, false, v.hour, v.minute, v.second, v.hundredths);
}
Result<void> encode_object_id(Bytes& out, ObjectId v) { return put_object_id(out, app_tag::object_id, false, v); }

// Dispatches on the Value alternative to the matching application encoder; only ObjectId and
// Unknown can fail, and both append nothing when they do.
Result<void> encode_value(Bytes& out, const Value& v) {
  struct Visitor {
    Bytes& out;
    Result<void> operator()(const Null&) {
      encode_null(out);
      return {};
    }
    Result<void> operator()(bool b) {
      encode_boolean(out, b);
      return {};
    }
    Result<void> operator()(std::uint64_t u) {
      encode_unsigned(out, u);
      return {};
    }
    Result<void> operator()(std::int64_t i) {
      encode_signed(out, i);
      return {};
    }
    Result<void> operator()(float f) {
      encode_real(out, f);
      return {};
    }
    Result<void> operator()(double d) {
      encode_double(out, d);
      return {};
    }
    Result<void> operator()(const OctetString& o) {
      encode_octet_string(out, o.bytes);
      return {};
    }
    Result<void> operator()(const std::string& s) {
      encode_character_string(out, s);
      return {};
    }
    Result<void> operator()(const BitString& b) {
      encode_bit_string(out, b);
      return {};
    }
    Result<void> operator()(const Enumerated& e) {
      encode_enumerated(out, e.value);
      return {};
    }
    Result<void> operator()(const Date& d) {
      encode_date(out, d);
      return {};
    }
    Result<void> operator()(const Time& t) {
      encode_time(out, t);
      return {};
    }
    Result<void> operator()(const ObjectId& o) { return encode_object_id(out, o); }
    Result<void> operator()(const Unknown& u) {
      // Written back only when it is one complete element, so nothing malformed is produced.
      TagReader r(u.bytes);
      // skip must succeed from the first octet and at_end must then hold, so trailing octets after
      // one element are refused too.
      if (u.bytes.empty() || !r.skip() || !r.at_end()) return fail("Unknown value is not one element");
      out.insert(out.end(), u.bytes.begin(), u.bytes.end());
      return {};
    }
  };
  return std::visit(Visitor{out}, v);
}

void encode_context_unsigned(Bytes& out, std::uint8_t tag, std::uint64_t v) { put_unsigned(out, tag, true, v); }

// Shortest defers to put_unsigned; any other form uses only 1, 2 or 4 octets, so 0x10000 takes 4
// here where the shortest form takes 3.
void encode_unsigned(Bytes& out, std::uint8_t tag, bool context, std::uint32_t v, IntegerForm form) {
  if (form == IntegerForm::Shortest) return put_unsigned(out, tag, context, v);
  const std::size_t n = v < 0x100 ? 1 : v < 0x10000 ? 2 : 4;
  encode_tag(out, tag, context, static_cast<std::uint32_t>(n));
  put_be(out, v, n);
}

// Non-shortest widths are 1, 2 or 4 by magnitude, so -60 takes one octet (0xC4), while -128, whose
// magnitude is 128, takes two (0xFF 0x80).
void encode_signed(Bytes& out, std::uint8_t tag, bool context, std::int32_t v, IntegerForm form) {
  if (form == IntegerForm::Shortest) return put_signed(out, tag, context, v);
  // Widening to int64_t first keeps the negation of INT32_MIN from overflowing.
  const std::int64_t magnitude = v < 0 ? -std::int64_t{v} : std::int64_t{v};
  const std::size_t n = magnitude < 128 ? 1 : magnitude < 32768 ? 2 : 4;
  encode_tag(out, tag, context, static_cast<std::uint32_t>(n));
  put_be(out, static_cast<std::uint32_t>(v), n);
}
void encode_context_signed(Bytes& out, std::uint8_t tag, std::int64_t v) { put_signed(out, tag, true, v); }
void encode_context_enumerated(Bytes& out, std::uint8_t tag, std::uint32_t v) { put_unsigned(out, tag, true, v); }
// Context booleans carry their value in one content octet, unlike the application form.
void encode_context_boolean(Bytes& out, std::uint8_t tag, bool v) {
  encode_tag(out, tag, true, 1);
  out.push_back(v ? 1 : 0);
}
void encode_context_real(Bytes& out, std::uint8_t tag, float v) { put_real(out, tag, true, v); }
void encode_context_character_string(Bytes& out, std::uint8_t tag, std::string_view utf8) {
  encode_string_content(out, tag, true, utf8);
}
void encode_context_bit_string(Bytes& out, std::uint8_t tag, const BitString& v) {
  encode_bit_string_content(out, tag, true, v);
}
void encode_context_date(Bytes& out, std::uint8_t tag, const Date& v) {
  put_quad(out, tag, true, v.year, v.month, v.day, v.weekday);
}
void encode_context_time(Bytes& out, std::uint8_t tag, const Time& v) {
  put_quad(out, tag, true, v.hour, v.minute, v.second, v.hundredths);
}
Result<void> encode_context_object_id(Bytes& out, std::uint8_t tag, ObjectId v) {
  return put_object_id(out, tag, true, v);
}

// ---- content decoders ----------------------------------------------------------------------

Result<std::int64_t> decode_signed(ByteSpan c) {
  // Sign-extends: the accumulator starts as all ones when the first octet's top bit is set, so
  // {0xFF, 0x80} gives -128; with 8 octets that fill is shifted out entirely.
  if (c.empty() || c.size() > 8) return fail("Invalid signed length");
  std::uint64_t v = (c[0] & 0x80) ? ~std::uint64_t{0} : 0;
  for (std::uint8_t b : c) v = (v << 8) | b;
  return static_cast<std::int64_t>(v);
}

Result<float> decode_real(ByteSpan c) {
  if (c.size() != 4) return fail("Invalid real length");
  // With the length fixed at 4, the content is read as a big-endian unsigned and its bits are
  // reinterpreted as a float.
  return std::bit_cast<float>(static_cast<std::uint32_t>(*decode_unsigned(c)));
}

Result<double> decode_double(ByteSpan c) {
  if (c.size() != 8) return fail("Invalid double length");
  return std::bit_cast<double>(*decode_unsigned(c));
}

Result<BitString> decode_bit_string(ByteSpan c) {
  if (c.empty()) return fail("Empty bit string");
  const std::uint8_t unused = c[0];
  // The unused count must be 0 to 7, and a content of only that octet must say 0. Bit count is
  // (size-1)*8 - unused, so {0x05, 0xA0} gives 3 bits.
  if (unused > 7 || (c.size() == 1 && unused != 0)) return fail("Invalid bit string");
  return BitString{Bits(c.subspan(1), (c.size() - 1) * 8 - unused)};
}

Result<Date> decode_date(ByteSpan c) {
  if (c.size() != 4) return fail("Invalid date length");
  // The four octets are taken as they stand, with no range checks on any field.
  return Date{c[0], c[1], c[2], c[3]};
}

Result<Time> decode_time(ByteSpan c) {
  if (c.size() != 4) return fail("Invalid time length");
  return Time{c[0], c[1], c[2], c[3]};
}

// ---- reader ---------------------------------------------------------------------------------

Result<ByteSpan> TagReader::read(TagHeader& header) {
  // On success the header goes to header, pos_ moves past the content and the content span is
  // returned; on failure pos_ is unchanged and the error comes from peek.
  auto h = next_header();
  if (!h) return tv::unexpected(peek().error());
  header = *h;
  ByteSpan content = data_.subspan(h->content_offset(), h->length);
  pos_ = h->end();
  return content;
}

// A header error at the position wins over the generic "Expected opening/closing tag n".
Error TagReader::not_constructed(std::uint8_t n, bool opening) const {
  auto h = peek();
  if (!h) return h.error();
  return Error{(opening ? "Expected opening tag " : "Expected closing tag ") + std::to_string(n)};
}

// As with not_constructed, an unreadable header reports its own error rather than the expected
// tag.
Error TagReader::not_primitive(bool context, std::uint8_t n) const {
  auto h = peek();
  if (!h) return h.error();
  return Error{std::string(context ? "Expected context tag " : "Expected application tag ") + std::to_string(n)};
}

// Walks headers from pos_ with a stack of open tag numbers until the depth returns to zero, so a
// primitive element takes one step. For 0x1E 0x21 0x05 0x1F the opening tag 1 is pushed, the
// one-octet element passed and tag 1 popped, leaving pos_ at 4.
Result<void> TagReader::skip() {
  std::size_t p = pos_;
  std::uint8_t stack[kMaxNesting];
  int depth = 0;
  do {
    auto h = tag_header_at(data_, p);
    // Each header must parse and pass tag_header_fault, which means the walk never steps past the
    // data.
    if (!h || tag_header_fault(data_, *h)) return tv::unexpected(detail::tag_header_failure(data_, p, h));
    if (h->opening()) {
      if (depth == kMaxNesting) return fail("Nesting too deep");
      stack[depth++] = h->number;
    } else if (h->closing()) {
      // Starting at a closing tag, or closing more than was opened, fails rather than returning a
      // position.
      if (depth == 0) return fail("Unexpected closing tag");
      if (stack[--depth] != h->number) return fail("Mismatched closing tag");
    }
    p = h->end();
  } while (depth > 0);
  // pos_ moves only when the whole element was walked; every failure leaves it where it was.
  pos_ = p;
  return {};
}

// Returns the octets between opening tag n and its matching closing tag, and leaves pos_ after the
// closing tag. Opening 0x3E, two content octets and 0x3F give pos_=4, inner=1 and a span of length
// 4-1-1=2.
Result<ByteSpan> TagReader::enclosed(std::uint8_t n) {
  const std::size_t start = pos_;
  auto h = next_header();
  // pos_ still marks the opening tag here, which skip needs in order to walk the whole construct.
  if (!h || !h->is_opening(n)) return tv::unexpected(not_constructed(n, true));
  auto s = skip();
  if (!s) return tv::unexpected(s.error());
  // The closing tag has the same header size as the opening one.
  const std::size_t inner = start + h->header_size;
  return data_.subspan(inner, pos_ - h->header_size - inner);
}

Result<std::int64_t> TagReader::context_signed(std::uint8_t n) { return take<std::int64_t>(true, n, decode_signed); }
Result<bool> TagReader::context_boolean(std::uint8_t n) {
  return take<bool>(true, n, [](ByteSpan c) -> Result<bool> {
    if (c.size() != 1) return fail("Invalid boolean length");
    return c[0] != 0;
  });
}
Result<float> TagReader::context_real(std::uint8_t n) { return take<float>(true, n, decode_real); }
Result<BitString> TagReader::context_bit_string(std::uint8_t n) { return take<BitString>(true, n, decode_bit_string); }
// Content must hold at least one octet, the character-set octet that encode_string_content writes
// first.
Result<std::string> TagReader::context_character_string(std::uint8_t n) {
  return take<std::string>(true, n, [](ByteSpan c) -> Result<std::string> {
    if (c.empty()) return fail("Empty character string");
    return decode_character_string(c);
  });
}
Result<Date> TagReader::context_date(std::uint8_t n) { return take<Date>(true, n, decode_date); }
Result<Time> TagReader::context_time(std::uint8_t n) { return take<Time>(true, n, decode_time); }

// An absent tag n yields an empty optional without consuming anything; a present but malformed
// boolean is an error.
Result<std::optional<bool>> TagReader::optional_context_boolean(std::uint8_t n) {
  if (!peek_context(n)) return std::optional<bool>{};
  auto v = context_boolean(n);
  if (!v) return tv::unexpected(v.error());
  return std::optional<bool>{*v};
}

Result<BitString> TagReader::app_bit_string() { return take<BitString>(false, app_tag::bit_string, decode_bit_string); }
Result<Date> TagReader::app_date() { return take<Date>(false, app_tag::date, decode_date); }
Result<Time> TagReader::app_time() { return take<Time>(false, app_tag::time, decode_time); }

namespace {

// A decoded content as a Value, or its failure.
template <class T>
Result<Value> as_value(Result<T> v) {
  if (!v) return tv::unexpected(std::move(v.error()));
  return Value{std::move(*v)};
}

// Application tag `h.number`'s value from content `c` of the whole element `element`.
Result<Value> decode_application(const TagHeader& h, ByteSpan c, ByteSpan element) {
  switch (h.number) {
    case app_tag::null:
      if (!c.empty()) return fail("Invalid null");
      return Value{Null{}};
    case app_tag::boolean:
      return Value{h.lvt != 0};
    case app_tag::unsigned_int:
      return as_value(decode_unsigned(c));
    case app_tag::signed_int:
      return as_value(decode_signed(c));
    case app_tag::real:
      return as_value(decode_real(c));
    case app_tag::double_real:
      return as_value(decode_double(c));
    case app_tag::octet_string:
      return Value{OctetString{Bytes(c.begin(), c.end())}};
    case app_tag::character_string:
      return Value{decode_character_string(c)};
    case app_tag::bit_string:
      return as_value(decode_bit_string(c));
    case app_tag::enumerated: {
      auto v = detail::decode_unsigned32(c);
      if (!v) return tv::unexpected(std::move(v.error()));
      return Value{Enumerated{*v}};
    }
    case app_tag::date:
      return as_value(decode_date(c));
    case app_tag::time:
      return as_value(decode_time(c));
    case app_tag::object_id:
      return as_value(decode_object_id(c));
    default:
      return Value{Unknown{h.number, false, Bytes(element.begin(), element.end())}};
  }
}

}  // namespace

// Context-tagged elements are not decoded but kept whole as Unknown, with any opening/closing
// construct walked to its end. Application elements are decoded by tag number. In both branches
// pos_ moves only on success.
Result<Value> TagReader::value() {
  auto h = next_header();
  if (!h) return tv::unexpected(peek().error());
  if (h->context) {
    if (h->closing()) return fail("Unexpected closing tag");
    // A copy walks the element so that a failed skip leaves this reader untouched.
    TagReader probe = *this;
    auto s = probe.skip();
    if (!s) return tv::unexpected(std::move(s.error()));
    ByteSpan element = data_.subspan(pos_, probe.pos_ - pos_);
    pos_ = probe.pos_;
    return Value{Unknown{h->number, true, Bytes(element.begin(), element.end())}};
  }
  // The element span starts at pos_, which still points at the header after next_header.
  ByteSpan element = data_.subspan(pos_, h->total_size());
  auto v = decode_application(*h, element.subspan(h->header_size), element);
  if (v) pos_ = h->end();
  return v;
}

Result<void> TagReader::append_value(std::vector<Value>& out) {
  auto v = value();
  if (!v) return tv::unexpected(std::move(v.error()));
  out.push_back(std::move(*v));
  return {};
}

// Decodes elements until the end of data; the first failure aborts and no partial list is
// returned. Empty data gives an empty vector.
Result<std::vector<Value>> decode_values(ByteSpan data) {
  std::vector<Value> out;
  TagReader r(data);
  while (!r.at_end()) {
    auto v = r.append_value(out);
    if (!v) return tv::unexpected(std::move(v.error()));
  }
  return out;
}

}  // namespace bacnet
