/*
 * Checks the BACnet tag encoders and the TagReader decoder with fixed byte expectations, round
 * trips of every Value kind, and exhaustive comparisons of the inline one-octet header paths
 * against detail::any_tag_header. Three header readers are set against each other. tag_header_at
 * is lenient and describes a header even when tag_header_fault objects to it. decode_tag_header
 * refuses exactly the faulty ones, and the reader's peeks must agree with both. Failing reads are
 * expected to leave TagReader::position unchanged, so a caller can try another reader at the same
 * spot. Most tests run a table of cases through one loop and stream each case's label into its
 * failures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <type_traits>

#include "bacnet/tags.hpp"

namespace bacnet {
namespace {

// Flattens a Result into an optional integer so that readers of different result types fit one
// case table. An ObjectId is packed as type shifted left 22 bits OR instance, the layout
// unpack_object_id reads below: {8, 100} gives 0x02000064.
template <class T>
std::optional<std::uint64_t> opt(const Result<T>& r) {
  // A failed read becomes nullopt, which the case tables read as refused.
  if (!r) return std::nullopt;
  if constexpr (std::is_same_v<T, ObjectId>)
    return (std::uint64_t{r->type} << 22) | r->instance;
  else
    return std::uint64_t{*r};
}

// One encoder call and the exact bytes it must append to an empty buffer. what labels the failure.
struct EncodeCase {
  const char* what;
  std::function<void(Bytes&)> encode;
  Bytes expected;
};

// Builds an expected encoding from header octets followed by filler copies of 'x', matching
// strings made of 'x'.
Bytes with_prefix(Bytes prefix, std::size_t filler) {
  prefix.insert(prefix.end(), filler, 'x');
  return prefix;
}

// Every case expects the shortest form. Unsigned values drop leading zero octets, so 255 takes one
// octet and 256 takes two. Signed values keep only the octets the sign needs, so 127 takes one
// octet while 128 needs a leading 0x00 and -129 a leading 0xFF. Strings carry the charset octet
// 0x00 ahead of their text, the same octet decode_character_string reads as UTF-8 further down.
TEST(Tags, EncodersProduceTheShortestForms) {
  // Each string is one octet shorter than its case name, because the charset octet joins the
  // content: 252 + 1 = 253 and 299 + 1 = 300, which is 0x012C in the extended length.
  const std::string s300(299, 'x');
  const std::string s253(252, 'x');
  const std::vector<EncodeCase> cases = {
      {"unsigned 0", [](Bytes& b) { encode_unsigned(b, 0); }, {0x21, 0x00}},
      {"unsigned 255", [](Bytes& b) { encode_unsigned(b, 255); }, {0x21, 0xFF}},
      {"unsigned 256", [](Bytes& b) { encode_unsigned(b, 256); }, {0x22, 0x01, 0x00}},
      {"unsigned 65536", [](Bytes& b) { encode_unsigned(b, 65536); }, {0x23, 0x01, 0x00, 0x00}},
      {"unsigned 2^32", [](Bytes& b) { encode_unsigned(b, 1ull << 32); }, {0x25, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"signed -1", [](Bytes& b) { encode_signed(b, -1); }, {0x31, 0xFF}},
      {"signed 127", [](Bytes& b) { encode_signed(b, 127); }, {0x31, 0x7F}},
      {"signed 128", [](Bytes& b) { encode_signed(b, 128); }, {0x32, 0x00, 0x80}},
      {"signed -129", [](Bytes& b) { encode_signed(b, -129); }, {0x32, 0xFF, 0x7F}},
      {"signed -128", [](Bytes& b) { encode_signed(b, -128); }, {0x31, 0x80}},
      {"real 21.5", [](Bytes& b) { encode_real(b, 21.5f); }, {0x44, 0x41, 0xAC, 0x00, 0x00}},
      {"double 1", [](Bytes& b) { encode_double(b, 1.0); }, {0x55, 0x08, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"boolean", [](Bytes& b) { encode_boolean(b, true); }, {0x11}},
      {"null", [](Bytes& b) { encode_null(b); }, {0x00}},
      {"string Heat!",
       [](Bytes& b) { encode_character_string(b, "Heat!"); },
       {0x75, 0x06, 0x00, 0x48, 0x65, 0x61, 0x74, 0x21}},
      {"string of 253 octets", [&](Bytes& b) { encode_character_string(b, s253); },
       with_prefix({0x75, 0xFD, 0x00}, 252)},
      {"string of 300 octets", [&](Bytes& b) { encode_character_string(b, s300); },
       with_prefix({0x75, 0xFE, 0x01, 0x2C, 0x00}, 299)},
      {"bit string 4 clear",
       [](Bytes& b) {
         encode_bit_string(b, BitString{{false, false, false, false}});
       },
       {0x82, 0x04, 0x00}},
      {"bit string 101",
       [](Bytes& b) {
         encode_bit_string(b, BitString{{true, false, true}});
       },
       {0x82, 0x05, 0xA0}},
      {"empty bit string", [](Bytes& b) { encode_bit_string(b, BitString{}); }, {0x81, 0x00}},
      {"bit string 101 of octets, set bits beyond it cleared",
       [](Bytes& b) { encode_bit_string(b, Bytes{0xBF}, 3); },
       {0x82, 0x05, 0xA0}},
      {"bit string of 12 from 2 octets",
       [](Bytes& b) {
         // Only 12 bits are taken from 0x80 0x1F: the second octet keeps its top four bits, giving
         // 0x10, and 4 unused bits are declared.
         encode_bit_string(b, Bytes{0x80, 0x1F}, 12);
       },
       {0x83, 0x04, 0x80, 0x10}},
      {"bit string of 10 from 1 octet: the rest clear",
       [](Bytes& b) { encode_bit_string(b, Bytes{0xFF}, 10); },
       {0x83, 0x06, 0xFF, 0x00}},
      {"empty bit string of octets", [](Bytes& b) { encode_bit_string(b, Bytes{0xFF}, 0); }, {0x81, 0x00}},
      {"enumerated 3", [](Bytes& b) { encode_enumerated(b, 3); }, {0x91, 0x03}},
      {"date",
       [](Bytes& b) {
         encode_date(b, {124, 3, 5, 2});
       },
       {0xA4, 124, 3, 5, 2}},
      {"time",
       [](Bytes& b) {
         encode_time(b, {14, 7, 9, 50});
       },
       {0xB4, 14, 7, 9, 50}},
      {"object id",
       [](Bytes& b) {
         // ASSERT_TRUE in a lambda returns only from the lambda. A failed encode therefore leaves
         // the buffer short, and the comparison after it fails as well.
         ASSERT_TRUE(encode_object_id(b, {8, 100}));
       },
       {0xC4, 0x02, 0x00, 0x00, 0x64}},
      {"context unsigned 0 tag 0", [](Bytes& b) { encode_context_unsigned(b, 0, 0); }, {0x09, 0x00}},
      {"context unsigned 70000 tag 0",
       [](Bytes& b) { encode_context_unsigned(b, 0, 70000); },
       {0x0B, 0x01, 0x11, 0x70}},
      {"context unsigned 3600 tag 3", [](Bytes& b) { encode_context_unsigned(b, 3, 3600); }, {0x3A, 0x0E, 0x10}},
      {"context boolean tag 2", [](Bytes& b) { encode_context_boolean(b, 2, false); }, {0x29, 0x00}},
      {"context object id tag 1",
       [](Bytes& b) {
         ASSERT_TRUE(encode_context_object_id(b, 1, {0, 0}));
       },
       {0x1C, 0, 0, 0, 0}},
      {"context tag 20", [](Bytes& b) { encode_context_unsigned(b, 20, 5); }, {0xF9, 0x14, 0x05}},
      {"opening/closing tag 3", [](Bytes& b) { encode_opening_tag(b, 3), encode_closing_tag(b, 3); }, {0x3E, 0x3F}},
      {"opening/closing tag 15",
       [](Bytes& b) { encode_opening_tag(b, 15), encode_closing_tag(b, 15); },
       {0xFE, 0x0F, 0xFF, 0x0F}},
  };
  // Each case writes into a fresh buffer, so the expectation covers exactly what that single call
  // appended.
  for (const auto& c : cases) {
    Bytes out;
    c.encode(out);
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

// The requests that take integers of 1, 2 or 4 octets: widths by magnitude, never 3 octets.
TEST(Tags, IntegersOfOneTwoOrFourOctets) {
  // form holds for every case but the last. That case passes Shortest to the same overload, so the
  // three-octet 70000 there shows the width comes from the form argument.
  constexpr auto form = IntegerForm::OneTwoFour;
  const std::vector<EncodeCase> cases = {
      {"unsigned 255", [](Bytes& b) { encode_unsigned(b, app_tag::unsigned_int, false, 255, form); }, {0x21, 0xFF}},
      {"unsigned 256",
       [](Bytes& b) { encode_unsigned(b, app_tag::unsigned_int, false, 256, form); },
       {0x22, 0x01, 0x00}},
      {"unsigned 65536",
       [](Bytes& b) { encode_unsigned(b, app_tag::unsigned_int, false, 65536, form); },
       {0x24, 0x00, 0x01, 0x00, 0x00}},
      {"context 2 unsigned 300", [](Bytes& b) { encode_unsigned(b, 2, true, 300, form); }, {0x2A, 0x01, 0x2C}},
      {"context 2 unsigned 70000",
       [](Bytes& b) { encode_unsigned(b, 2, true, 70000, form); },
       {0x2C, 0x00, 0x01, 0x11, 0x70}},
      {"signed 127", [](Bytes& b) { encode_signed(b, app_tag::signed_int, false, 127, form); }, {0x31, 0x7F}},
      {"signed -60", [](Bytes& b) { encode_signed(b, app_tag::signed_int, false, -60, form); }, {0x31, 0xC4}},
      {"signed -128", [](Bytes& b) { encode_signed(b, app_tag::signed_int, false, -128, form); }, {0x32, 0xFF, 0x80}},
      {"signed 32767", [](Bytes& b) { encode_signed(b, app_tag::signed_int, false, 32767, form); }, {0x32, 0x7F, 0xFF}},
      {"signed -32768",
       [](Bytes& b) { encode_signed(b, app_tag::signed_int, false, -32768, form); },
       {0x34, 0xFF, 0xFF, 0x80, 0x00}},
      {"signed minimum",
       [](Bytes& b) { encode_signed(b, app_tag::signed_int, false, -2147483647 - 1, form); },
       {0x34, 0x80, 0x00, 0x00, 0x00}},
      {"shortest stays shortest",
       [](Bytes& b) { encode_unsigned(b, 2, true, 70000, IntegerForm::Shortest); },
       {0x2B, 0x01, 0x11, 0x70}},
  };
  for (const auto& c : cases) {
    Bytes out;
    c.encode(out);
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

// 0xFF in the length octet means four length octets follow, so header_size is 1 + 1 + 4 = 6, and
// those octets give a length of 2.
TEST(Tags, HeaderDecodesExtendedNumbersAndLengths) {
  const Bytes four_octet_length = {0x65, 0xFF, 0x00, 0x00, 0x00, 0x02, 0xAA, 0xBB};
  auto h = decode_tag_header(four_octet_length);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->number, app_tag::octet_string);
  EXPECT_EQ(h->length, 2u);
  EXPECT_EQ(h->header_size, 6u);

  // A tag number field of 15 sends the real number to the next octet, here 0x14 = 20.
  const Bytes extended_number = {0xF9, 0x14, 0x05};
  h = decode_tag_header(extended_number);
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->is_context(20));
  EXPECT_EQ(h->length, 1u);

  const Bytes opening_20 = {0xFE, 0x14};
  h = decode_tag_header(opening_20);
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->is_opening(20));
}

// The one-octet path of tag_header_at gives what the general reader gives, and nothing exactly
// where it gives nothing; decode_tag_header takes exactly the headers without a fault: every
// first octet, with what follows it short, long enough, extended and cut off.
TEST(Tags, InlineHeaderReadsAsTheGeneralOne) {
  // The tails give each first octet no further octets, one octet, four plain octets, a 254 length
  // marker with its two length octets but no content, and a 255 marker with four length octets and
  // one content octet. Content is thereby missing, present, extended and cut off.
  const Bytes tails[] = {{}, {0x00}, {0x01, 0x02, 0x03, 0x04}, {0xFE, 0x00, 0x10}, {0xFF, 0x00, 0x00, 0x00, 0x01, 0x7}};
  for (int first = 0; first < 256; ++first)
    for (const auto& tail : tails) {
      // Starting the header at offset 1 rather than 0 catches a reader that ignores its offset
      // argument. The check on offset below relies on this.
      Bytes data{0x55, static_cast<std::uint8_t>(first)};  // read at offset 1
      data.insert(data.end(), tail.begin(), tail.end());
      const auto general = detail::any_tag_header(data, 1);  // the general reader, every form
      const auto plain = tag_header_at(data, 1);
      // Both readers must fail on the same inputs. The streamed first octet and tail size name the
      // failing combination.
      ASSERT_EQ(plain.has_value(), general.has_value()) << first << " " << tail.size();
      // The strict reader accepts exactly what the general reader reads and tag_header_fault does
      // not object to.
      ASSERT_EQ(decode_tag_header(data, 1).has_value(), general && !tag_header_fault(data, *general))
          << first << " " << tail.size();
      if (!plain) continue;
      EXPECT_EQ(plain->number, general->number);
      EXPECT_EQ(plain->context, general->context);
      EXPECT_EQ(plain->form, general->form);
      EXPECT_EQ(plain->lvt, general->lvt);
      EXPECT_EQ(plain->length, general->length);
      EXPECT_EQ(plain->header_size, general->header_size);
      EXPECT_EQ(plain->offset, 1u);
    }
  // An offset equal to the buffer size yields nothing rather than a read past the end.
  EXPECT_FALSE(tag_header_at(Bytes{0x21}, 1));  // past the end
}

// What the lenient reader takes that the standard's reading refuses, and why it is refused.
TEST(Tags, LenientHeadersAndTheirFaults) {
  // number, length and header_size are what the lenient reader reports even for a faulty header. A
  // fault never stops it from describing the tag.
  const struct {
    const char* what;
    Bytes data;
    std::uint8_t number;
    std::uint32_t length;
    std::size_t header_size;
    const char* fault;  // null: a well-formed tag
  } cases[] = {
      {"content past the end", {0x44, 0x41, 0xAC}, 4, 4, 1, "Tag content runs past the end"},
      {"extended length past the end", {0x65, 0x10, 0x00}, 6, 16, 2, "Tag content runs past the end"},
      {"application Boolean of length field 2", {0x12}, 1, 0, 1, "Invalid boolean"},
      {"application Boolean with a length octet", {0x15, 0x01, 0x00}, 1, 1, 2, "Invalid boolean"},
      {"application tag of length field 6", {0x26, 0x00}, 2, 0, 1, "Invalid tag length field"},
      {"reserved extended number", {0xF9, 0xFF, 0x00}, 255, 1, 2, "Reserved tag number"},
      {"extended number 1 in the application class", {0xF1, 0x01}, 1, 0, 2, nullptr},
      {"application Boolean true", {0x11}, 1, 0, 1, nullptr},
      {"opening tag 3", {0x3E}, 3, 0, 1, nullptr},
  };
  for (const auto& c : cases) {
    const auto h = tag_header_at(c.data);
    ASSERT_TRUE(h) << c.what;
    EXPECT_EQ(h->number, c.number) << c.what;
    EXPECT_EQ(h->length, c.length) << c.what;
    EXPECT_EQ(h->header_size, c.header_size) << c.what;
    const char* fault = tag_header_fault(c.data, *h);
    EXPECT_EQ(fault == nullptr, c.fault == nullptr) << c.what;
    if (fault && c.fault) {
      EXPECT_STREQ(fault, c.fault) << c.what;
    }
    const auto strict = decode_tag_header(c.data);
    EXPECT_EQ(strict.has_value(), c.fault == nullptr) << c.what;
    // The strict reader's error message must be the same text tag_header_fault returns, so both
    // give one reason.
    if (!strict && c.fault) {
      EXPECT_EQ(strict.error().message, c.fault) << c.what;
    }
  }
  // Cut off before the header ends: nothing to judge.
  for (const Bytes& cut : {Bytes{}, Bytes{0xF9}, Bytes{0x65}, Bytes{0x65, 0xFE, 0x00}})
    EXPECT_FALSE(tag_header_at(cut));
  // When the header itself is cut off, the strict reader names the part that ran out: the first
  // octet, the extended tag number, or the extended length.
  EXPECT_EQ(decode_tag_header(Bytes{}).error().message, "Truncated tag");
  EXPECT_EQ(decode_tag_header(Bytes{0xF9}).error().message, "Truncated tag number");
  EXPECT_EQ(decode_tag_header(Bytes{0x65, 0xFE, 0x00}).error().message, "Truncated tag length");
}

// Each alternative is encoded, read back with value() and must compare equal and consume every
// byte. The edge cases include negative zero, infinity, the 64-bit extremes, bit counts of 17, 64,
// 65 and 130, and Unknown values carrying raw tag bytes, one primitive and one constructed.
TEST(Tags, EveryValueKindRoundTrips) {
  const std::vector<Value> values = {
      Null{},
      true,
      std::uint64_t{0},
      std::uint64_t{0xFFFFFFFFFFFFFFFFull},
      std::int64_t{-9000000000},
      std::int64_t{0},
      -0.0f,
      std::numeric_limits<double>::infinity(),
      OctetString{{}},
      OctetString{{0x1A, 0x2B, 0x00}},
      std::string(""),
      std::string("Grüße \xE2\x82\xAC"),
      BitString{{false, true, false, false}},
      BitString{std::vector<bool>(17, true)},
      BitString{std::vector<bool>(64, true)},
      BitString{std::vector<bool>(65, true)},
      BitString{std::vector<bool>(130, false)},
      Enumerated{4294967295u},
      Date{255, 255, 255, 255},
      Time{23, 59, 59, 99},
      ObjectId{1023, 4194303},
      Unknown{13, false, {0xD1, 0x7F}},
      Unknown{2, true, {0x2E, 0x21, 0x01, 0x2F}},
  };
  for (const auto& v : values) {
    Bytes out;
    // index() in the message tells which Value alternative failed.
    ASSERT_TRUE(encode_value(out, v)) << v.index();
    TagReader r(out);
    auto back = r.value();
    ASSERT_TRUE(back) << v.index() << ": " << back.error().message;
    EXPECT_EQ(*back, v) << v.index();
    EXPECT_TRUE(r.at_end());

    // Appended in place, the same value lands behind what the list held.
    std::vector<Value> list{Null{}};
    // A second reader over the same bytes checks that append_value pushes onto the existing list
    // instead of replacing it.
    TagReader a(out);
    ASSERT_TRUE(a.append_value(list)) << v.index();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], v) << v.index();
    EXPECT_TRUE(a.at_end());
  }
}

// A value that cannot be read adds nothing and leaves the reader where it was.
TEST(Tags, AppendValueLeavesListAndPositionOnFailure) {
  // The refusals come at different stages: a wrong content length for the type, a value too wide,
  // an invalid unused-bit count, truncated content, a closing tag where a value should start, a
  // constructed value left open, and empty input.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"real of three octets", {0x43, 0x41, 0xAC, 0x00}},
      {"enumerated above 32 bits", {0x95, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"bit string with eight unused bits", {0x82, 0x08, 0x00}},
      {"content past the end", {0x44, 0x41, 0xAC}},
      {"closing tag", {0x2F}},
      {"constructed without its closing tag", {0x2E, 0x21, 0x01}},
      {"nothing", {}},
  };
  for (const auto& [what, data] : cases) {
    std::vector<Value> list{std::uint64_t{7}};
    TagReader r(data);
    EXPECT_FALSE(r.append_value(list)) << what;
    EXPECT_EQ(list, (std::vector<Value>{std::uint64_t{7}})) << what;
    // Position 0 after a failure lets a caller try another reader on the same bytes.
    EXPECT_EQ(r.position(), 0u) << what;
  }
}

// The same bits compare equal whichever way they were made (pushed, from a list, decoded), for
// counts on either side of an octet's end, and the unused bits of the last octet never count.
TEST(Tags, BitStringsEqualHoweverTheyWereMade) {
  // The counts sit around the octet boundaries 8 and 72 and around 64. The pattern sets every
  // third bit and always the last one, so losing the final bit changes the result.
  for (std::size_t n : {0u, 1u, 7u, 8u, 63u, 64u, 65u, 72u, 73u, 200u}) {
    std::vector<bool> pattern(n);
    for (std::size_t i = 0; i < n; ++i) pattern[i] = i % 3 == 0 || i == n - 1;
    Bits pushed;
    for (bool b : pattern) pushed.push_back(b);
    const Bits from_vector(pattern);
    ASSERT_EQ(pushed.size(), n);
    EXPECT_EQ(pushed, from_vector) << n;
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(pushed[i], pattern[i]) << n << " bit " << i;
    Bytes out;
    encode_bit_string(out, BitString{pushed});
    TagReader r(out);
    const auto back = r.app_bit_string();
    ASSERT_TRUE(back) << n;
    EXPECT_EQ(*back, BitString{pushed}) << n;
    // Flipping only the last bit must break equality, so the comparison has to read the final,
    // partial octet.
    if (n > 0) {
      std::vector<bool> other = pattern;
      other[n - 1] = !other[n - 1];
      EXPECT_NE(pushed, Bits(other)) << n;
    }
  }
  // Set unused bits on the wire are dropped.
  EXPECT_EQ(decode_bit_string(Bytes{0x04, 0xAF}).value_or(BitString{}), (BitString{{true, false, true, false}}));
  Bytes long_string(11, 0xFF);
  // The ten octets after the count give 80 bits; less 7 unused, that is 73.
  long_string[0] = 0x07;  // 73 bits
  EXPECT_EQ(decode_bit_string(long_string).value_or(BitString{}), BitString{std::vector<bool>(73, true)});
}

// 4194304 is 2^22, one past the largest instance, and 1024 is 2^10, one past the largest type.
// Both are refused with out left empty, instead of being masked into a different identifier.
TEST(Tags, ObjectIdentifiersOutOfRangeAreRefusedNotMasked) {
  Bytes out;
  auto r = encode_object_id(out, {8, 4194304});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Value out of valid range");
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(encode_context_object_id(out, 1, {1024, 0}));
  EXPECT_TRUE(out.empty());
  // Both fields at their maxima fill all 32 bits.
  EXPECT_EQ(*pack_object_id({1023, 4194303}), 0xFFFFFFFFu);
  EXPECT_EQ(unpack_object_id(0x02000064), (ObjectId{8, 100}));
  // Each field from its own bits, at both ends of each range, also where the compiler folds it.
  const std::pair<std::uint32_t, ObjectId> unpacked[] = {
      {0, {0, 0}}, {0xFFFFFFFFu, {1023, 4194303}}, {0xFFC00000u, {1023, 0}}, {0x003FFFFFu, {0, 4194303}}};
  for (const auto& [raw, id] : unpacked) EXPECT_EQ(unpack_object_id(raw), id) << raw;
  // The static_assert requires unpack_object_id to be usable in constant evaluation.
  static_assert(unpack_object_id(0x02000064) == ObjectId{8, 100});
}

// content is the string's content octets, starting with the charset octet, and expected is the
// UTF-8 result.
struct CharsetCase {
  const char* what;
  Bytes content;
  std::string expected;
};

// Every result must be valid UTF-8, with U+FFFD standing in for what cannot be read. The overlong
// and surrogate cases give one replacement per octet, while the cut sequence gives a single one.
// UCS-2 and UCS-4 are read big-endian, so 0x20 0xAC becomes U+20AC. ISO 8859-1 maps each octet to
// its own code point. DBCS and the unknown charset each give one replacement. Empty content,
// lacking even a charset octet, gives an empty string.
TEST(Tags, CharacterStringsBecomeValidUtf8) {
  const std::vector<CharsetCase> cases = {
      {"utf-8", {0x00, 'h', 0xC3, 0xA9}, "h\xC3\xA9"},
      {"utf-8 invalid byte",
       {0x00, 'a', 0xFF, 'b'},
       "a\xEF\xBF\xBD"
       "b"},
      {"utf-8 cut sequence", {0x00, 'a', 0xE2, 0x82}, "a\xEF\xBF\xBD"},
      {"utf-8 overlong", {0x00, 0xC0, 0xAF}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"utf-8 surrogate", {0x00, 0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"utf-8 NUL kept", {0x00, 0x00}, std::string(1, '\0')},
      {"ucs-2", {0x04, 0x00, 'A', 0x20, 0xAC}, "A\xE2\x82\xAC"},
      {"ucs-2 odd octet", {0x04, 0x00, 'A', 0x20}, "A\xEF\xBF\xBD"},
      {"ucs-2 lone surrogate", {0x04, 0xD8, 0x00}, "\xEF\xBF\xBD"},
      {"ucs-4", {0x03, 0x00, 0x01, 0xF6, 0x00}, "\xF0\x9F\x98\x80"},
      {"ucs-4 beyond unicode", {0x03, 0x7F, 0xFF, 0xFF, 0xFF}, "\xEF\xBF\xBD"},
      {"iso 8859-1", {0x05, 'c', 0xE9}, "c\xC3\xA9"},
      {"dbcs", {0x01, 0x82, 0xA0}, "\xEF\xBF\xBD"},
      {"unknown charset", {0x09, 'x'}, "\xEF\xBF\xBD"},
      {"empty content", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_character_string(c.content), c.expected) << c.what;
}

// enclosed(0) returns what lies between the outer opening tag 0 and its matching closing tag. Its
// size is the buffer less those two one-octet tags, and the nested tags 1 and 2 are passed over by
// matching.
TEST(Tags, SkipAndEnclosedRespectNestingAndMatching) {
  Bytes nested;
  for (std::uint8_t i = 0; i < 3; ++i) encode_opening_tag(nested, i);
  encode_unsigned(nested, 7);
  for (std::uint8_t i = 3; i-- > 0;) encode_closing_tag(nested, i);
  TagReader r(nested);
  auto inner = r.enclosed(0);
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->size(), nested.size() - 2);
  EXPECT_TRUE(r.at_end());

  Bytes deep;
  // kMaxNesting + 1 levels is one past the limit. skip must fail without moving the position.
  for (int i = 0; i <= kMaxNesting; ++i) encode_opening_tag(deep, 1);
  for (int i = 0; i <= kMaxNesting; ++i) encode_closing_tag(deep, 1);
  TagReader d(deep);
  auto s = d.skip();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "Nesting too deep");
  EXPECT_EQ(d.position(), 0u);

  // Opening 0, opening 1, closing 0, closing 1: the closings come in the wrong order and are
  // refused even though each tag is closed once.
  const Bytes crossed = {0x0E, 0x1E, 0x0F, 0x1F};
  TagReader c(crossed);
  EXPECT_FALSE(c.skip());
}

TEST(Tags, ContextReadersLeaveThePositionOnFailure) {
  // Context tag 1 with two content octets, 0x0100 = 256.
  const Bytes data = {0x1A, 0x01, 0x00};
  TagReader r(data);
  EXPECT_FALSE(r.context_unsigned(0));  // wrong tag number
  EXPECT_EQ(r.position(), 0u);
  // context_object_id needs four content octets; only two are present.
  EXPECT_FALSE(r.context_object_id(1));  // wrong length
  EXPECT_EQ(r.position(), 0u);
  auto v = r.context_unsigned32(1);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, 256u);
  EXPECT_TRUE(r.at_end());

  // 2^32 in five octets fits context_unsigned but not context_unsigned32. The narrower read
  // refuses it without moving, so the wider read after it still starts at position 0.
  const Bytes big = {0x0D, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00};
  TagReader b(big);
  auto too_big = b.context_unsigned32(0);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().message, "Value out of valid range");
  EXPECT_EQ(*b.context_unsigned(0), 1ull << 32);
}

// decode_tag_header reads one-octet headers inline; that path must agree with the general
// reader and the faults on every first octet, whether the content fits or not.
TEST(Tags, InlineHeaderPathAgreesWithTheGeneralDecoder) {
  for (unsigned first = 0; first < 256; ++first) {
    // Buffers of 1 to 7 octets, filled with 0x01 after the first, let each first octet's content
    // fit at some sizes and run short at others.
    for (std::size_t size = 1; size <= 7; ++size) {
      Bytes data(size, 0x01);
      data[0] = static_cast<std::uint8_t>(first);
      const auto fast = decode_tag_header(data);
      auto general = detail::any_tag_header(data, 0);
      // Faulty headers count as refused, so the comparison is against what the strict reader turns
      // down.
      if (general && tag_header_fault(data, *general)) general.reset();
      ASSERT_EQ(fast.has_value(), general.has_value()) << first << " " << size;
      if (!fast) continue;
      EXPECT_EQ(fast->number, general->number) << first;
      EXPECT_EQ(fast->context, general->context) << first;
      EXPECT_EQ(fast->form, general->form) << first;
      EXPECT_EQ(fast->lvt, general->lvt) << first;
      EXPECT_EQ(fast->length, general->length) << first;
      EXPECT_EQ(fast->header_size, general->header_size) << first;
    }
  }
}

// So do the readers' peeks, extended numbers (the octet after 0xF_ is tag 3) included.
TEST(Tags, InlinePeeksAgreeWithTheGeneralDecoder) {
  for (unsigned first = 0; first < 256; ++first) {
    // 0x03 filler makes any extended tag number read as 3, so sizes 1 to 3 cover the number cut
    // off and present.
    for (std::size_t size = 1; size <= 3; ++size) {
      Bytes data(size, 0x03);
      data[0] = static_cast<std::uint8_t>(first);
      const TagReader r(data);
      auto h = detail::any_tag_header(data, 0);
      if (h && tag_header_fault(data, *h)) h.reset();
      // All sixteen numbers are asked of each peek, so a peek that matches the wrong number or the
      // wrong class fails.
      for (std::uint8_t n = 0; n < 16; ++n) {
        ASSERT_EQ(r.peek_context(n), h && h->is_context(n)) << first << " " << size << " " << int{n};
        ASSERT_EQ(r.peek_opening(n), h && h->is_opening(n)) << first << " " << size << " " << int{n};
        ASSERT_EQ(r.peek_closing(n), h && h->is_closing(n)) << first << " " << size << " " << int{n};
      }
    }
  }
}

// The readers take every encoding of their tag, the one-octet form and the longer ones.
TEST(Tags, ReadersTakeEveryEncodingOfTheirTag) {
  // The readers must check the tag class and number as well as the length. An enumerated value, a
  // context tag or an opening tag offered to the wrong reader is refused. read returns the value
  // through opt so that readers of different result types share the table.
  const struct {
    const char* what;
    Bytes data;
    std::function<std::optional<std::uint64_t>(TagReader&)> read;
    std::optional<std::uint64_t> value;  // none: refused
  } cases[] = {
      {"unsigned, one octet", {0x21, 0x07}, [](TagReader& r) { return opt(r.app_unsigned()); }, 7},
      {"unsigned, extended length", {0x25, 0x01, 0x07}, [](TagReader& r) { return opt(r.app_unsigned()); }, 7},
      {"unsigned, content cut", {0x22, 0x07}, [](TagReader& r) { return opt(r.app_unsigned()); }, std::nullopt},
      {"unsigned, empty", {0x20}, [](TagReader& r) { return opt(r.app_unsigned()); }, std::nullopt},
      {"enumerated read as unsigned", {0x91, 0x07}, [](TagReader& r) { return opt(r.app_unsigned()); }, std::nullopt},
      {"enumerated", {0x92, 0x01, 0x00}, [](TagReader& r) { return opt(r.app_enumerated()); }, 256},
      {"context 3, extended length",
       {0x3D, 0x02, 0x01, 0x00},
       [](TagReader& r) { return opt(r.context_unsigned32(3)); },
       256},
      {"context 20, extended number", {0xF9, 0x14, 0x05}, [](TagReader& r) { return opt(r.context_unsigned(20)); }, 5},
      {"context 2 read as application", {0x29, 0x05}, [](TagReader& r) { return opt(r.app_unsigned()); }, std::nullopt},
      {"object id, extended length",
       {0xC5, 0x04, 0x02, 0x00, 0x00, 0x64},
       [](TagReader& r) { return opt(r.app_object_id()); },
       (8u << 22) | 100},
      {"object id of 3 octets",
       {0xC3, 0x02, 0x00, 0x00},
       [](TagReader& r) { return opt(r.app_object_id()); },
       std::nullopt},
      {"opening tag 1 as context 1",
       {0x1E, 0x1F},
       [](TagReader& r) { return opt(r.context_unsigned(1)); },
       std::nullopt},
  };
  for (const auto& c : cases) {
    TagReader r(c.data);
    EXPECT_EQ(c.read(r), c.value) << c.what;
    EXPECT_EQ(r.at_end(), c.value.has_value()) << c.what;  // all taken, or nothing
    if (!c.value) {
      EXPECT_EQ(r.position(), 0u) << c.what;
    }
  }
}

}  // namespace
}  // namespace bacnet
