// Tag encoding (ANSI/ASHRAE 135 clause 20.2.1): application and context tags, extended tag
// numbers and lengths, opening/closing tags; encoders emit the shortest form, and a bounded
// reader walks tagged data without ever reading past its buffer.
#pragma once

#include <bit>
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
  std::uint8_t number = 0;  // 0..254
  bool context = false;
  TagForm form = TagForm::Primitive;
  std::uint8_t lvt = 0;         // raw length/value/type bits (an application Boolean's value)
  std::uint32_t length = 0;     // content octets that follow the header (0 for Boolean, open, close)
  std::size_t header_size = 0;  // octets of the header itself

  bool is_opening(std::uint8_t n) const { return context && form == TagForm::Opening && number == n; }
  bool is_closing(std::uint8_t n) const { return context && form == TagForm::Closing && number == n; }
  bool is_context(std::uint8_t n) const { return context && form == TagForm::Primitive && number == n; }
  bool is_application(std::uint8_t n) const { return !context && number == n; }
  std::size_t total_size() const { return header_size + length; }
};

namespace detail {
// Every form the inline path of decode_tag_header leaves: extended numbers and lengths,
// Booleans, and every failure.
Result<TagHeader> decode_other_tag_header(ByteSpan data, std::size_t offset);

// The one-octet headers, nearly every tag on the wire: a primitive whose length (below 5) is in
// the octet and whose content fits, an opening or a closing tag. None for every other form.
inline std::optional<TagHeader> one_octet_tag_header(ByteSpan data, std::size_t offset) {
  if (offset >= data.size()) return std::nullopt;
  const std::uint8_t first = data[offset];
  const auto number = static_cast<std::uint8_t>(first >> 4);
  const auto lvt = static_cast<std::uint8_t>(first & 0x07);
  const bool context = (first & 0x08) != 0;
  if (number == 15) return std::nullopt;
  TagHeader h;
  h.number = number;
  h.context = context;
  h.lvt = lvt;
  h.header_size = 1;
  if (lvt < 5 && (context || number != app_tag::boolean) && lvt < data.size() - offset) {
    h.length = lvt;
    return h;
  }
  if (context && lvt >= 6) {  // the opening and closing tags of constructed data
    h.form = lvt == 6 ? TagForm::Opening : TagForm::Closing;
    return h;
  }
  return std::nullopt;
}
}  // namespace detail

// Reads one tag header at `offset`; fails when the header or its content does not fit.
inline Result<TagHeader> decode_tag_header(ByteSpan data, std::size_t offset = 0) {
  if (auto h = detail::one_octet_tag_header(data, offset)) return *h;  // read inline
  return detail::decode_other_tag_header(data, offset);
}

// The same header, or none where decode_tag_header fails, for readers that do not say why (the
// lenient walks; the codec's own probes): a plain header stays in registers, where a result
// that may hold a message is built in memory.
inline std::optional<TagHeader> read_tag_header(ByteSpan data, std::size_t offset = 0) {
  if (auto h = detail::one_octet_tag_header(data, offset)) return h;
  auto other = detail::decode_other_tag_header(data, offset);
  if (!other) return std::nullopt;
  return *other;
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
Result<std::int64_t> decode_signed(ByteSpan content);  // 1..8 octets, sign-extended
inline Result<float> decode_real(ByteSpan content) {   // exactly 4
  if (content.size() != 4) return fail("Invalid real length");
  return std::bit_cast<float>(
      static_cast<std::uint32_t>(content[0] << 24 | content[1] << 16 | content[2] << 8 | content[3]));
}
Result<double> decode_double(ByteSpan content);         // exactly 8
Result<BitString> decode_bit_string(ByteSpan content);  // unused-bits octet (0..7) + data
inline Result<Date> decode_date(ByteSpan content) {     // exactly 4
  if (content.size() != 4) return fail("Invalid date length");
  return Date{content[0], content[1], content[2], content[3]};
}
inline Result<Time> decode_time(ByteSpan content) {  // exactly 4
  if (content.size() != 4) return fail("Invalid time length");
  return Time{content[0], content[1], content[2], content[3]};
}
inline Result<ObjectId> decode_object_id(ByteSpan content) {  // exactly 4
  if (content.size() != 4) return fail("Invalid object identifier length");
  return unpack_object_id_whole(
      static_cast<std::uint32_t>(content[0] << 24 | content[1] << 16 | content[2] << 8 | content[3]));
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
  bool peek_opening(std::uint8_t n) const { return peek_constructed(n, 0x0E); }
  bool peek_closing(std::uint8_t n) const { return peek_constructed(n, 0x0F); }
  bool peek_context(std::uint8_t n) const {  // primitive context tag n
    // The one-octet form inline; an extended number (15) or length (5) takes the general path.
    if (n < 15 && pos_ < data_.size() && (data_[pos_] >> 4) != 15 && (data_[pos_] & 0x07) != 5) {
      const std::uint8_t first = data_[pos_];
      return (first & 0xF8) == ((n << 4) | 0x08) && (first & 0x07) < 5 && (first & 0x07) < data_.size() - pos_;
    }
    return other_peek_context(n, TagForm::Primitive);
  }

  // Reads a header and its content; returns the content.
  Result<ByteSpan> read(TagHeader& header);
  Result<void> expect_opening(std::uint8_t n) { return expect_constructed(n, 0x0E); }
  Result<void> expect_closing(std::uint8_t n) { return expect_constructed(n, 0x0F); }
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
  // The same value built in `slot`; on failure `slot` is unchanged.
  Result<void> read_value_into(Value& slot);
  // The same value appended to `out` (a std::vector of Values), built where it
  // stays; on failure `out` is unchanged.
  template <class List>
  Result<void> append_value(List& out) {
    Value& slot = out.emplace_back();
    auto read = read_value_into(slot);
    if (!read) out.pop_back();
    return read;
  }
  Result<std::uint64_t> app_unsigned();
  Result<std::uint32_t> app_enumerated();
  Result<ObjectId> app_object_id();
  Result<BitString> app_bit_string();
  Result<Date> app_date();
  Result<Time> app_time();

 private:
  // Reads a primitive item (context tag n, or application tag n) through `decode`, which turns
  // its content into a Result<T>. Always inlined: -O2 leaves it a call otherwise, and these
  // reads are most of what a service decoder does.
  template <class T, class F>
  [[gnu::always_inline]] Result<T> take(bool context, std::uint8_t n, F decode);
  // take's path for every form but the one-octet one, and for the wrong tag: the content.
  Result<ByteSpan> other_primitive(bool context, std::uint8_t n) const;
  // Whether context tag n of `form` is next, read by the general header reader.
  bool other_peek_context(std::uint8_t n, TagForm form) const;
  // Whether opening (`low` 0x0E) or closing (0x0F) tag n is next.
  bool peek_constructed(std::uint8_t n, std::uint8_t low) const {
    if (n < 15 && pos_ < data_.size() && (data_[pos_] >> 4) != 15) return data_[pos_] == ((n << 4) | low);
    return other_peek_context(n, low == 0x0E ? TagForm::Opening : TagForm::Closing);
  }
  // Opening (`low` 0x0E) or closing (0x0F) tag n.
  Result<void> expect_constructed(std::uint8_t n, std::uint8_t low) {
    if (n < 15 && pos_ < data_.size() && data_[pos_] == ((n << 4) | low)) {
      ++pos_;
      return {};
    }
    return other_constructed(n, low);
  }
  Result<void> other_constructed(std::uint8_t n, std::uint8_t low);

  ByteSpan data_;
  std::size_t pos_ = 0;
};

// ---- inline: the readers that service decoders call for nearly every element ---------------

namespace detail {
// An unsigned of 1..8 octets that must fit 32 bits (inlined into take for the same reason).
[[gnu::always_inline]] inline Result<std::uint32_t> decode_unsigned32(ByteSpan content) {
  auto v = decode_unsigned(content);
  if (!v) return tv::unexpected(std::move(v.error()));
  if (*v > 0xFFFFFFFFu) return fail(kOutOfRange);
  return static_cast<std::uint32_t>(*v);
}
}  // namespace detail

template <class T, class F>
inline Result<T> TagReader::take(bool context, std::uint8_t n, F decode) {
  // The wanted tag in its one-octet form, the form of nearly every primitive on the wire:
  // number and class fill the high five bits, the length (below 5) the low three.
  const std::uint8_t first = pos_ < data_.size() ? data_[pos_] : 0xFF;
  const std::size_t length = first & 0x07u;
  ByteSpan content;
  if (n < 15 && (context || n != app_tag::boolean) && (first & 0xF8) == ((n << 4) | (context ? 0x08 : 0)) &&
      length < 5 && length < data_.size() - pos_) {
    content = data_.subspan(pos_ + 1, length);
  } else {
    auto other = other_primitive(context, n);
    if (!other) return tv::unexpected(std::move(other.error()));
    content = *other;
  }
  Result<T> v = decode(content);
  if (v) pos_ = static_cast<std::size_t>(content.data() - data_.data()) + content.size();
  return v;
}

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
inline Result<float> TagReader::context_real(std::uint8_t n) { return take<float>(true, n, decode_real); }
inline Result<Date> TagReader::app_date() { return take<Date>(false, app_tag::date, decode_date); }
inline Result<Time> TagReader::app_time() { return take<Time>(false, app_tag::time, decode_time); }
inline Result<ObjectId> TagReader::app_object_id() {
  return take<ObjectId>(false, app_tag::object_id, decode_object_id);
}

// Every value of `data` (application-tagged values; constructed parts become Unknown).
Result<std::vector<Value>> decode_values(ByteSpan data);

}  // namespace bacnet
