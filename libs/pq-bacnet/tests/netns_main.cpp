// The namespace tests' main.
#include <gtest/gtest.h>

#include <cstdio>

#include "isolation_failure.hpp"
#include "netns.hpp"

namespace pq_bacnet::testing {

std::optional<std::string> g_isolation_failure;

}  // namespace pq_bacnet::testing

int main(int argc, char** argv) {
  // Before gtest or any thread: every socket of this process lives in its own namespace.
  if (auto isolated = pq_bacnet::testing::netns::isolate_process(); !isolated) {
    pq_bacnet::testing::g_isolation_failure = isolated.error();
    std::fprintf(stderr, "network namespace tests skipped: %s\n", isolated.error().c_str());
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
