#include "number_text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "short_text.hpp"

namespace pq_bacnet::text {

namespace {

__extension__ typedef unsigned __int128 Wide;  // GCC's and Clang's 128-bit integers

constexpr std::uint64_t kPowersOfTen[] = {1,
                                          10,
                                          100,
                                          1000,
                                          10000,
                                          100000,
                                          1000000,
                                          10000000,
                                          100000000,
                                          1000000000,
                                          10000000000,
                                          100000000000,
                                          1000000000000,
                                          10000000000000,
                                          100000000000000,
                                          1000000000000000,
                                          10000000000000000,
                                          100000000000000000,
                                          1000000000000000000,
                                          10000000000000000000u};

// The decimal digits of `v` (1 for 0): log10 from the bit width (1233/4096 just above
// log10(2)), one less where `v` is below that power.
std::size_t digit_count(std::uint64_t v) {
  const auto guess = static_cast<std::size_t>(std::bit_width(v | 1) * 1233 >> 12);
  return guess + ((v | 1) >= kPowersOfTen[guess]);
}

// `product` / 2^shift (shift 1 to the width less one), rounded half to even.
template <class U>
U shifted_to_even(U product, int shift) {
  const U q = product >> shift;
  const U rest = product - (q << shift);
  const U half = static_cast<U>(1) << (shift - 1);
  return q + static_cast<U>(rest > half || (rest == half && (q & 1) != 0));
}

// The value times 10^decimals, rounded half to even as to_chars rounds, when it is exact in
// 128 bits and below 2^64: a float or double of the magnitudes devices report. None otherwise.
std::optional<std::uint64_t> scaled(double magnitude, int decimals) {
  if (decimals < 0 || decimals > 6) return std::nullopt;
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0 && mantissa == 0) return 0;
  int exponent = biased == 0 ? -1074 : biased - 1075;  // magnitude = mantissa * 2^exponent
  if (biased != 0) mantissa |= std::uint64_t{1} << 52;
  // Without its trailing zero bits (a float's value has 29 at least) a mantissa usually takes
  // few enough bits for the product to fit 64 bits, which is the cheaper path.
  const int zeros = std::countr_zero(mantissa);
  mantissa >>= zeros;
  exponent += zeros;
  if (mantissa < (std::uint64_t{1} << 40) && exponent < 0 && exponent > -64)
    return shifted_to_even(mantissa * kPowersOfTen[decimals], -exponent);     // the product < 2^60
  const Wide product = static_cast<Wide>(mantissa) * kPowersOfTen[decimals];  // < 2^73
  if (exponent >= 0) {
    if (exponent > 54) return std::nullopt;
    const Wide whole = product << exponent;
    if (whole >> 64) return std::nullopt;
    return static_cast<std::uint64_t>(whole);
  }
  const int shift = -exponent;
  if (shift > 100) return 0;  // below 2^-27 after scaling: rounds to 0
  const Wide out = shifted_to_even(product, shift);
  if (out >> 64) return std::nullopt;
  return static_cast<std::uint64_t>(out);
}

// "00" to "99".
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The two digits of `v` (below 100) at `at`.
void put_pair(char* at, std::uint64_t v) {
  at[0] = kDigitPairs[2 * v];
  at[1] = kDigitPairs[2 * v + 1];
}

// `scaled` (the value times 10^D) as text: the whole part and the fraction are split by a
// constant divisor, so their digits are two short chains of divisions instead of one long one.
template <int D>
void append_scaled(std::string& out, std::uint64_t scaled, bool negative) {
  constexpr std::uint64_t unit = kPowersOfTen[D];
  const std::uint64_t whole = scaled / unit;
  const std::uint64_t fraction = scaled - whole * unit;
  const std::size_t size = negative + digit_count(whole) + (D > 0 ? D + 1 : 0);
  append_in_place(out, size, [&](char* at) {
    char* p = at + size;
    std::uint64_t rest = fraction;
    for (int left = D; left >= 2; left -= 2, rest /= 100) put_pair(p -= 2, rest % 100);
    if constexpr (D % 2 == 1) *--p = static_cast<char>('0' + rest);
    if constexpr (D > 0) *--p = '.';
    for (rest = whole; rest >= 100; rest /= 100) put_pair(p -= 2, rest % 100);
    if (rest >= 10) {
      put_pair(p -= 2, rest);
    } else {
      *--p = static_cast<char>('0' + rest);
    }
    if (negative) *--p = '-';
  });
}

}  // namespace

std::string padded(unsigned v, std::size_t width) {
  std::string s = std::to_string(v);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

void append_fixed(std::string& out, double v, int decimals) {
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
    return;
  }
  if (auto n = scaled(std::fabs(v), decimals)) {
    const bool negative = std::signbit(v);
    switch (decimals) {
      case 0:
        append_scaled<0>(out, *n, negative);
        break;
      case 1:
        append_scaled<1>(out, *n, negative);
        break;
      case 2:
        append_scaled<2>(out, *n, negative);
        break;
      case 3:
        append_scaled<3>(out, *n, negative);
        break;
      case 4:
        append_scaled<4>(out, *n, negative);
        break;
      case 5:
        append_scaled<5>(out, *n, negative);
        break;
      default:
        append_scaled<6>(out, *n, negative);
        break;  // scaled() takes at most 6
    }
    return;
  }
  char buf[400];  // the largest double in fixed notation fits
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  out.append(buf, end);
}

std::string fixed(double v, int decimals) {
  std::string out;
  append_fixed(out, v, decimals);
  return out;
}

std::string hex_upper(bacnet::ByteSpan octets) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(octets.size() * 2);
  for (std::uint8_t b : octets) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

}  // namespace pq_bacnet::text
