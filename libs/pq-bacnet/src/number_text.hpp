// Number texts shared by the modules' value texts (GCC 12 has no <format>).
#pragma once

#include <cstddef>
#include <string>

#include <bacnet/error.hpp>

namespace pq_bacnet::text {

// Zero-padded to at least `width` digits.
std::string padded(unsigned v, std::size_t width);
// Exactly `decimals` decimals: "21.46"; "NaN", "inf" and "-inf" for the numbers without digits.
std::string fixed(double v, int decimals);
// Every octet as two upper-case hexadecimal digits, no separators.
std::string hex_upper(bacnet::ByteSpan octets);

}  // namespace pq_bacnet::text
