// Tag encoding (ANSI/ASHRAE 135 clause 20.2.1): application and context tags, extended tag
// numbers and lengths, opening/closing tags; encoders emit the shortest form, and a bounded
// reader walks tagged data without ever reading past its buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "bacnet/error.hpp"
#include "bacnet/object_id.hpp"
#include "bacnet/values.hpp"

namespace bacnet {

// Application tag numbers.
namespace app_tag {
inline constexpr std::uint8_t null = 0, boolean = 1, unsigned_int = 2, signed_int = 3, real = 4, double_real = 5,
                              octet_string = 6, character_string = 7, bit_string = 8, enumerated = 9, date = 10,
                              time = 11, object_id = 12;
}

enum class TagForm : std::uint8_t { Primitive, Opening, Closing };

struct TagHeader {
  std::uint8_t number = 0;  // 0..254 (255, reserved, only from tag_header_at)
  bool context = false;
  TagForm form = TagForm::Primitive;
  std::uint8_t lvt = 0;         // raw length/value/type bits (an application Boolean's value)
  std::uint32_t length = 0;     // content octets that follow the header (0 for Boolean, open, close)
  std::size_t header_size = 0;  // octets of the header itself
  std::size_t offset = 0;       // where the header starts in the data it was read from

  bool primitive() const { return form == TagForm::Primitive; }
  bool opening() const { return form == TagForm::Opening; }
  bool closing() const { return form == TagForm::Closing; }
  bool is_opening(std::uint8_t n) const { return context && opening() && number == n; }
  bool is_closing(std::uint8_t n) const { return context && closing() && number == n; }
  bool is_context(std::uint8_t n) const { return context && primitive() && number == n; }
  bool is_application(std::uint8_t n) const { return !context && number == n; }
  std::size_t total_size() const { return header_size + length; }
  std::size_t content_offset() const { return offset + header_size; }
  std::size_t end() const { return offset + total_size(); }
};

// What a tag octet says by itself: its number field (15: an extended number follows), class,
// form and length field, and the content length when the field holds it (0 to 4; an application
// Boolean holds its value there, and an application tag's 6 or 7 means nothing: no content).
inline TagHeader tag_octet(std::uint8_t first, std::size_t offset = 0) {
  TagHeader h;
  h.number = static_cast<std::uint8_t>(first >> 4);
  h.context = (first & 0x08) != 0;
  h.lvt = static_cast<std::uint8_t>(first & 0x07);
  h.header_size = 1;
  h.offset = offset;
  if (h.context && h.lvt >= 6) {
    h.form = h.lvt == 6 ? TagForm::Opening : TagForm::Closing;
  } else if (h.lvt < 5 && (h.context || h.number != app_tag::boolean)) {
    h.length = h.lvt;
  }
  return h;
}

namespace detail {
// Any header, the forms with a tag-number octet or length octets after the tag octet included.
std::optional<TagHeader> any_tag_header(ByteSpan data, std::size_t offset);
}  // namespace detail

// The header at `offset` as its octets say, for the walks that judge the rest by rules of their
// own: its content may run past the end of `data`, and the forms tag_header_fault names are
// read too. None past the end, or where the tag-number or length octets are cut off.
inline std::optional<TagHeader> tag_header_at(ByteSpan data, std::size_t offset = 0) {
  if (offset >= data.size()) return std::nullopt;
  const std::uint8_t first = data[offset];
  // Nearly every tag is one octet: a number field below 15 and a length field other than 5. The
  // test reads the octet itself: made on the header tag_octet builds, it slowed the lenient walks
  // by a third (BM_ParseCovNotification medians 187 and 255 ns, BM_ParseReadRangeAnswer60 8.1
  // and 10.4 us).
  if ((first >> 4) != 15 && (first & 0x07) != 5) return tag_octet(first, offset);
  return detail::any_tag_header(data, offset);
}

// Why a header from tag_header_at is not a tag as the standard writes it with its content
// inside `data`; null when it is one.
inline const char* tag_header_fault(ByteSpan data, const TagHeader& h) {
  if (h.number == 255) return "Reserved tag number";
  if (!h.context && h.number == app_tag::boolean) {
    if (h.lvt > 1) return "Invalid boolean";
  } else if (!h.context && h.lvt > 5) {
    return "Invalid tag length field";
  }
  if (h.end() > data.size()) return "Tag content runs past the end";
  return nullptr;
}

namespace detail {
// Why decode_tag_header refuses what tag_header_at read at `offset` (`h`, none when cut off).
Error tag_header_failure(ByteSpan data, std::size_t offset, const std::optional<TagHeader>& h);
}  // namespace detail

// Reads one tag header at `offset`; fails when the header or its content does not fit.
inline Result<TagHeader> decode_tag_header(ByteSpan data, std::size_t offset = 0) {
  auto h = tag_header_at(data, offset);
  if (h && !tag_header_fault(data, *h)) return *h;
  return tv::unexpected(detail::tag_header_failure(data, offset, h));
}

// ---- encoders (append to `out`) ------------------------------------------------------------
void encode_tag(Bytes& out, std::uint8_t number, bool context, std::uint32_t length);
void encode_opening_tag(Bytes& out, std::uint8_t number);
void encode_closing_tag(Bytes& out, std::uint8_t number);

void encode_null(Bytes& out);
void encode_boolean(Bytes& out, bool v);
void encode_unsigned(Bytes& out, std::uint64_t v);
void encode_signed(Bytes& out, std::int64_t v);
void encode_real(Bytes& out, float v);
void encode_double(Bytes& out, double v);
void encode_octet_string(Bytes& out, ByteSpan v);
// `utf8` is written with character set 0; the caller supplies valid UTF-8.
void encode_character_string(Bytes& out, std::string_view utf8);
void encode_bit_string(Bytes& out, const BitString& v);
// The first `bit_count` bits of `octets` in wire order (bits[0] the top bit of octets[0]), for
// bit strings a caller keeps as octets; bits beyond `octets` are written clear.
void encode_bit_string(Bytes& out, ByteSpan octets, std::size_t bit_count);
void encode_enumerated(Bytes& out, std::uint32_t v);
void encode_date(Bytes& out, const Date& v);
void encode_time(Bytes& out, const Time& v);
Result<void> encode_object_id(Bytes& out, ObjectId v);
// Any Value as application-tagged data. Unknown is written back as its stored bytes.
Result<void> encode_value(Bytes& out, const Value& v);

void encode_context_unsigned(Bytes& out, std::uint8_t tag, std::uint64_t v);
void encode_context_signed(Bytes& out, std::uint8_t tag, std::int64_t v);
void encode_context_enumerated(Bytes& out, std::uint8_t tag, std::uint32_t v);
void encode_context_boolean(Bytes& out, std::uint8_t tag, bool v);
void encode_context_real(Bytes& out, std::uint8_t tag, float v);
void encode_context_character_string(Bytes& out, std::uint8_t tag, std::string_view utf8);
void encode_context_bit_string(Bytes& out, std::uint8_t tag, const BitString& v);
void encode_context_date(Bytes& out, std::uint8_t tag, const Date& v);
void encode_context_time(Bytes& out, std::uint8_t tag, const Time& v);
Result<void> encode_context_object_id(Bytes& out, std::uint8_t tag, ObjectId v);

// Integer widths of a request: the shortest form, or 1, 2 or 4 content octets chosen by
// magnitude and never 3 (a signed value takes one octet when its magnitude is below 128, two
// below 32,768), the widths the trend-log and alarm requests are written with.
enum class IntegerForm : std::uint8_t { Shortest, OneTwoFour };
void encode_unsigned(Bytes& out, std::uint8_t tag, bool context, std::uint32_t v, IntegerForm form);
void encode_signed(Bytes& out, std::uint8_t tag, bool context, std::int32_t v, IntegerForm form);

// ---- content decoders (the octets after a tag header) -------------------------------------
inline Result<std::uint64_t> decode_unsigned(ByteSpan content) {  // 1..8 octets
  if (content.empty() || content.size() > 8) return fail("Invalid unsigned length");
  std::uint64_t v = 0;
  for (std::uint8_t b : content) v = (v << 8) | b;
  return v;
}
Result<std::int64_t> decode_signed(ByteSpan content);         // 1..8 octets, sign-extended
Result<float> decode_real(ByteSpan content);                  // exactly 4
Result<double> decode_double(ByteSpan content);               // exactly 8
Result<BitString> decode_bit_string(ByteSpan content);        // unused-bits octet (0..7) + data
Result<Date> decode_date(ByteSpan content);                   // exactly 4
Result<Time> decode_time(ByteSpan content);                   // exactly 4
inline Result<ObjectId> decode_object_id(ByteSpan content) {  // exactly 4
  if (content.size() != 4) return fail("Invalid object identifier length");
  return unpack_object_id(static_cast<std::uint32_t>(*decode_unsigned(content)));
}

// Bounded cursor over tagged data. Every method checks the buffer; on failure the position
// is unchanged.
class TagReader {
 public:
  explicit TagReader(ByteSpan data) : data_(data) {}

  std::size_t position() const { return pos_; }
  bool at_end() const { return pos_ >= data_.size(); }
  std::size_t remaining() const { return data_.size() - pos_; }
  ByteSpan rest() const { return data_.subspan(pos_); }

  Result<TagHeader> peek() const { return decode_tag_header(data_, pos_); }
  // The header at the position when decode_tag_header takes it, for the readers that need no
  // reason when it does not.
  std::optional<TagHeader> next_header() const {
    auto h = tag_header_at(data_, pos_);
    if (h && tag_header_fault(data_, *h)) return std::nullopt;
    return h;
  }
  bool peek_opening(std::uint8_t n) const {
    auto h = next_header();
    return h && h->is_opening(n);
  }
  bool peek_closing(std::uint8_t n) const {
    auto h = next_header();
    return h && h->is_closing(n);
  }
  bool peek_context(std::uint8_t n) const {  // primitive context tag n
    auto h = next_header();
    return h && h->is_context(n);
  }

  // Reads a header and its content; returns the content.
  Result<ByteSpan> read(TagHeader& header);
  Result<void> expect_opening(std::uint8_t n) { return expect_constructed(n, true); }
  Result<void> expect_closing(std::uint8_t n) { return expect_constructed(n, false); }
  // Skips one element: a primitive item, or a constructed one up to its matching closing tag.
  Result<void> skip();
  // Opening tag n, then everything up to the matching closing tag n (consumed); returns the
  // octets between them.
  Result<ByteSpan> enclosed(std::uint8_t n);

  Result<std::uint64_t> context_unsigned(std::uint8_t n);
  Result<std::uint32_t> context_unsigned32(std::uint8_t n);  // refuses values above 2^32-1
  Result<std::int64_t> context_signed(std::uint8_t n);
  Result<std::uint32_t> context_enumerated(std::uint8_t n);
  Result<bool> context_boolean(std::uint8_t n);
  Result<float> context_real(std::uint8_t n);
  Result<ObjectId> context_object_id(std::uint8_t n);
  Result<BitString> context_bit_string(std::uint8_t n);
  Result<std::string> context_character_string(std::uint8_t n);
  Result<Date> context_date(std::uint8_t n);
  Result<Time> context_time(std::uint8_t n);

  // Present-or-absent forms: absent (no such context tag next) gives nullopt, a present but
  // malformed item fails.
  Result<std::optional<std::uint32_t>> optional_context_unsigned32(std::uint8_t n);
  Result<std::optional<bool>> optional_context_boolean(std::uint8_t n);

  // One application-tagged value; a context-tagged or constructed element becomes Unknown.
  Result<Value> value();
  // The same value appended to `out`; on failure `out` is unchanged.
  Result<void> append_value(std::vector<Value>& out);
  Result<std::uint64_t> app_unsigned();
  Result<std::uint32_t> app_enumerated();
  Result<ObjectId> app_object_id();
  Result<BitString> app_bit_string();
  Result<Date> app_date();
  Result<Time> app_time();

 private:
  // Reads a primitive item (context tag n, or application tag n) through `decode`, which turns
  // its content into a Result<T>. These reads stay inline, their failure texts out of line: with
  // every read out of line, the simulated device's ReadPropertyMultiple of 50
  // (BM_SimDeviceReadPropertyMultiple50) answered 38% slower.
  template <class T, class F>
  Result<T> take(bool context, std::uint8_t n, F decode) {
    auto h = next_header();
    if (!h || !h->primitive() || h->context != context || h->number != n)
      return tv::unexpected(not_primitive(context, n));
    Result<T> v = decode(data_.subspan(h->content_offset(), h->length));
    if (v) pos_ = h->end();
    return v;
  }
  // Opening (`opening`) or closing tag n.
  Result<void> expect_constructed(std::uint8_t n, bool opening) {
    auto h = next_header();
    if (!h || !(opening ? h->is_opening(n) : h->is_closing(n))) return tv::unexpected(not_constructed(n, opening));
    pos_ = h->end();
    return {};
  }
  // Why the position holds no primitive item context tag n, or application tag n; no opening
  // or closing tag n.
  Error not_primitive(bool context, std::uint8_t n) const;
  Error not_constructed(std::uint8_t n, bool opening) const;

  ByteSpan data_;
  std::size_t pos_ = 0;
};

namespace detail {
inline Result<std::uint32_t> decode_unsigned32(ByteSpan content) {  // an Unsigned that fits 32 bits
  auto v = decode_unsigned(content);
  if (!v) return tv::unexpected(std::move(v.error()));
  if (*v > 0xFFFFFFFFu) return fail(kOutOfRange);
  return static_cast<std::uint32_t>(*v);
}
}  // namespace detail

inline Result<std::uint64_t> TagReader::context_unsigned(std::uint8_t n) {
  return take<std::uint64_t>(true, n, decode_unsigned);
}
inline Result<std::uint32_t> TagReader::context_unsigned32(std::uint8_t n) {
  return take<std::uint32_t>(true, n, detail::decode_unsigned32);
}
inline Result<std::uint32_t> TagReader::context_enumerated(std::uint8_t n) { return context_unsigned32(n); }
inline Result<ObjectId> TagReader::context_object_id(std::uint8_t n) {
  return take<ObjectId>(true, n, decode_object_id);
}
inline Result<std::optional<std::uint32_t>> TagReader::optional_context_unsigned32(std::uint8_t n) {
  if (!peek_context(n)) return std::optional<std::uint32_t>{};
  auto v = context_unsigned32(n);
  if (!v) return tv::unexpected(std::move(v.error()));
  return std::optional<std::uint32_t>{*v};
}
inline Result<std::uint64_t> TagReader::app_unsigned() {
  return take<std::uint64_t>(false, app_tag::unsigned_int, decode_unsigned);
}
inline Result<std::uint32_t> TagReader::app_enumerated() {
  return take<std::uint32_t>(false, app_tag::enumerated, detail::decode_unsigned32);
}
inline Result<ObjectId> TagReader::app_object_id() {
  return take<ObjectId>(false, app_tag::object_id, decode_object_id);
}

// Every value of `data` (application-tagged values; constructed parts become Unknown).
Result<std::vector<Value>> decode_values(ByteSpan data);

}  // namespace bacnet
