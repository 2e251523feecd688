// The COV listener binds 0.0.0.0:47808 by design: before gtest or any thread, the whole test
// process moves into a network namespace of its own. Tests that start a listener skip where that
// cannot be done (it needs root).
#include <gtest/gtest.h>

#include <cstdio>

#include "isolation.hpp"
#include "netns.hpp"

namespace telvane::testing {
std::optional<std::string> g_isolation_failure;
}

int main(int argc, char** argv) {
  if (auto isolated = pq_bacnet::testing::netns::isolate_process(); !isolated) {
    telvane::testing::g_isolation_failure = isolated.error();
    std::fprintf(stderr, "COV listener tests skipped: %s\n", isolated.error().c_str());
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
