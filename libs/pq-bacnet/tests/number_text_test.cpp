// The fixed-decimal texts of the value walks: the C library's "%.*f" (the exact value rounded
// half to even), but "NaN" for not-a-number.
#include "number_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace {

// The oracle is the C library's "%.*f" with only NaN replaced, so infinities keep the library's
// own text.
std::string reference(double v, int decimals) {
  if (std::isnan(v)) return "NaN";
  // DBL_MAX has 309 integer digits; with a sign, the point and up to 7 decimals it stays far below
  // 400 characters.
  char buf[400];  // the largest double in fixed notation fits
  const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return std::string(buf, static_cast<std::size_t>(n));
}

TEST(NumberText, FixedAsPrintf) {
  // 2.5, 3.5, 0.125 and 0.375 are exact binary halfway points that test ties to even. 0.005 and
  // 0.015 are not exact in binary, so their rounding follows the stored value. The float literals
  // enter as their widened float values.
  const double cases[] = {0.0,
                          -0.0,
                          0.125,
                          0.375,
                          2.5,
                          3.5,
                          -2.5,
                          0.005,
                          0.015,
                          1e-7,
                          -1e-7,
                          21.456f,
                          20.1f,
                          1e15,
                          1.8446744073709552e19,
                          1e19,
                          1e22,
                          3.4028234663852886e38,
                          4.9e-324,
                          std::numeric_limits<double>::max(),
                          123456.78125,
                          -0.0049999999999999,
                          std::nan(""),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  for (double v : cases)
    for (int d = 0; d <= 7; ++d) ASSERT_EQ(pq_bacnet::text::fixed(v, d), reference(v, d)) << v << " " << d;

  // Floats and doubles of every magnitude, and the ties of short decimals.
  std::mt19937_64 random(27);
  for (int i = 0; i < 200000; ++i) {
    // Random bit patterns reach every exponent, subnormals, infinities and NaNs. tie is a multiple
    // of 1/1024 in [-976.5625, 976.5625), so it often lands exactly halfway at a few decimals. The
    // fixed seed makes any failure repeatable.
    const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    const auto g = std::bit_cast<double>(random());
    const double tie = static_cast<double>(static_cast<std::int64_t>(random() % 2000000) - 1000000) / 1024;
    const int d = static_cast<int>(random() % 7);
    ASSERT_EQ(pq_bacnet::text::fixed(f, d), reference(f, d)) << f << " " << d;
    ASSERT_EQ(pq_bacnet::text::fixed(g, d), reference(g, d)) << g << " " << d;
    ASSERT_EQ(pq_bacnet::text::fixed(tie, d), reference(tie, d)) << tie << " " << d;
  }
}

}  // namespace
