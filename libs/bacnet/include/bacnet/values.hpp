// The application-tagged value kinds of ANSI/ASHRAE 135 clause 20.2 as one variant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "bacnet/error.hpp"
#include "bacnet/object_id.hpp"

namespace bacnet {

struct Null {
  friend bool operator==(const Null&, const Null&) = default;
};
struct OctetString {
  Bytes bytes;
  friend bool operator==(const OctetString&, const OctetString&) = default;
};
// The bits of a BitString, kept as their octets on the wire.
class Bits {
 public:
  Bits() = default;
  Bits(std::initializer_list<bool> bits) {
    for (bool b : bits) push_back(b);
  }
  Bits(const std::vector<bool>& bits) {  // implicit, as the vector of bits it replaces was
    for (bool b : bits) push_back(b);
  }
  // `n` bits taken from `octets`, which must hold at least (n + 7) / 8 of them.
  Bits(std::span<const std::uint8_t> octets, std::size_t n)
      : size_(n), octets_(octets.begin(), octets.begin() + static_cast<std::ptrdiff_t>((n + 7) / 8)) {
    if (n % 8 != 0) octets_.back() = static_cast<std::uint8_t>(octets_.back() & (0xFF00 >> (n % 8)));  // unused: 0
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool operator[](std::size_t i) const { return (octets_[i / 8] >> (7 - i % 8)) & 1; }
  void push_back(bool b) {
    if (size_ % 8 == 0) octets_.push_back(0);
    if (b) octets_.back() = static_cast<std::uint8_t>(octets_.back() | (0x80 >> (size_ % 8)));
    ++size_;
  }
  // The (size() + 7) / 8 octets in wire order, the unused bits of the last one 0.
  const std::uint8_t* octets() const { return octets_.data(); }

  friend bool operator==(const Bits&, const Bits&) = default;

 private:
  std::size_t size_ = 0;
  std::vector<std::uint8_t> octets_;
};

// Bits in wire order: bits[0] is the first (most significant) bit of the first data octet.
struct BitString {
  Bits bits;
  bool test(std::size_t i) const { return i < bits.size() && bits[i]; }
  friend bool operator==(const BitString&, const BitString&) = default;
};
struct Enumerated {
  std::uint32_t value = 0;
  friend bool operator==(const Enumerated&, const Enumerated&) = default;
};
// Raw octets as on the wire: year is year-1900, 255 means unspecified in every field.
struct Date {
  std::uint8_t year = 0, month = 0, day = 0, weekday = 0;
  friend bool operator==(const Date&, const Date&) = default;
};
struct Time {
  std::uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
  friend bool operator==(const Time&, const Time&) = default;
};
// Anything the decoder has no kind for: reserved application tags 13-15, and context-tagged
// or constructed data met where an application value was expected. `bytes` holds the whole
// encoded element, tag octets included.
struct Unknown {
  std::uint8_t tag = 0;
  bool context = false;
  Bytes bytes;
  friend bool operator==(const Unknown&, const Unknown&) = default;
};

// Order of the alternatives follows the application tag numbers 0..12.
using Value =
    std::variant<Null, bool, std::uint64_t, std::int64_t, float, double, OctetString,
                 std::string /* CharacterString, valid UTF-8 */, BitString, Enumerated, Date, Time, ObjectId, Unknown>;

enum class ValueKind : std::uint8_t {
  Null,
  Boolean,
  Unsigned,
  Signed,
  Real,
  Double,
  OctetString,
  CharacterString,
  BitString,
  Enumerated,
  Date,
  Time,
  ObjectIdentifier,
  Unknown,
};
inline ValueKind kind_of(const Value& v) { return static_cast<ValueKind>(v.index()); }

// Character sets of a CharacterString (first content octet).
namespace charset {
inline constexpr std::uint8_t utf8 = 0;
inline constexpr std::uint8_t dbcs = 1;
inline constexpr std::uint8_t jis_x0208 = 2;
inline constexpr std::uint8_t ucs4 = 3;
inline constexpr std::uint8_t ucs2 = 4;
inline constexpr std::uint8_t iso8859_1 = 5;
}  // namespace charset

// Turns CharacterString content (charset octet + data) into valid UTF-8: UTF-8 with invalid
// sequences replaced by U+FFFD, UCS-2 and UCS-4 big-endian, ISO 8859-1; any other character
// set becomes a single U+FFFD. Empty content gives an empty text.
std::string decode_character_string(ByteSpan content);
// Replaces invalid UTF-8 sequences by U+FFFD.
std::string sanitize_utf8(ByteSpan text);

}  // namespace bacnet
