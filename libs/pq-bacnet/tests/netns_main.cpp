// The namespace tests' main.
#include <gtest/gtest.h>

#include "netns.hpp"

int main(int argc, char** argv) {
  // Before gtest or any thread: every socket of this process lives in its own namespace.
  pq_bacnet::testing::netns::isolate_test_process();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
