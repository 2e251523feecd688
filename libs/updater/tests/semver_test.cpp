/*
 * Tests parse_version and compare. Ordered pairs are checked in both directions, build metadata
 * must be ignored when ordering, and a list of malformed texts must be refused.
 */
#include <gtest/gtest.h>

#include "updater/semver.hpp"

namespace {

struct Ordered {
  const char* lower;
  const char* higher;
};

class SemverOrder : public testing::TestWithParam<Ordered> {};

TEST_P(SemverOrder, LowerRanksBelowHigher) {
  auto a = updater::parse_version(GetParam().lower);
  auto b = updater::parse_version(GetParam().higher);
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  // Checking both directions means a compare that always returns the same sign cannot pass.
  EXPECT_TRUE(updater::compare(*a, *b) < 0);
  EXPECT_TRUE(updater::compare(*b, *a) > 0);
}

// The chain from the semver 2.0.0 precedence rules, plus numeric (not text) order.
INSTANTIATE_TEST_SUITE_P(Precedence, SemverOrder,
                         testing::Values(Ordered{"1.0.0-alpha", "1.0.0-alpha.1"},
                                         Ordered{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
                                         Ordered{"1.0.0-alpha.beta", "1.0.0-beta"},
                                         Ordered{"1.0.0-beta.2", "1.0.0-beta.11"}, Ordered{"1.0.0-rc.1", "1.0.0"},
                                         Ordered{"1.1.0", "1.1.1"}, Ordered{"1.9.0", "1.10.0"},
                                         Ordered{"1.1.0", "2.0.0-rc.1"}, Ordered{"0.99.99", "1.0.0"}));

TEST(Semver, BuildMetadataDoesNotCount) {
  auto a = updater::parse_version("1.1.0+build.1");
  // A leading v is accepted, and to_string keeps the build metadata even though compare ignores
  // it.
  auto b = updater::parse_version("v1.1.0+other");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(updater::compare(*a, *b) == 0);
  EXPECT_EQ(a->to_string(), "1.1.0+build.1");
}

TEST(Semver, RefusesMalformed) {
  // Refused: too few or too many parts, leading zeros in numbers and in numeric pre-release parts,
  // empty pre-release, build or identifier parts, a leading space or sign, and a component too
  // large to parse.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b",
                           " 1.2.3", "-1.2.3", "1.2.99999999999999999999"}) {
    EXPECT_FALSE(updater::parse_version(text)) << text;
  }
}

}  // namespace
