// The COV listener binds 0.0.0.0:47808 by design: before gtest or any thread, the whole test
// process moves into a network namespace of its own. Tests that start a listener skip where that
// cannot be done (it needs root).
#include <gtest/gtest.h>

#include "netns.hpp"

int main(int argc, char** argv) {
  pq_bacnet::testing::netns::isolate_test_process();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
