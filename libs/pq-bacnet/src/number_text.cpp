#include "number_text.hpp"

#include <charconv>
#include <cmath>

namespace pq_bacnet::text {

std::string padded(unsigned v, std::size_t width) {
  std::string s = std::to_string(v);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

std::string fixed(double v, int decimals) {
  // std::to_chars writes every text the walks show, the infinities' "inf" and "-inf" too, but
  // not-a-number's: it writes "nan" or "-nan" where they show "NaN".
  if (std::isnan(v)) return "NaN";
  char buf[400];  // the largest double in fixed notation fits
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, end);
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
