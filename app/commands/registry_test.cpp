// Lives in app_command_tests, the test program that links the real bodies: app_tests has only
// echo bodies, so that changing a body does not relink it.
#include <gtest/gtest.h>

#include "dispatcher.hpp"

TEST(BodyRegistry, ProgramBodiesAllFitTheTable) {
  // Every body compiled into the program registered without a mismatch.
  for (const auto& e : telvane::body_registry().errors()) ADD_FAILURE() << e;
}
