/*
 * Checks UniqueFd's ownership rules on real pipe descriptors: a moved-from owner is empty and the
 * new owner closes the descriptor when it leaves scope, move assignment closes the old descriptor
 * first and keeps it across self-assignment, and a failed open owns nothing.
 */
#include "tv/unique_fd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// A descriptor counts as closed only when fcntl fails with EBADF; any other failure still reads as
// open.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

TEST(UniqueFd, ClosesItsDescriptorOnceWhenItGoes) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    tv::UniqueFd first(ends[0]);
    tv::UniqueFd moved(std::move(first));
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): a moved-from owner owns nothing
    EXPECT_EQ(first.get(), -1);
    EXPECT_EQ(moved.get(), ends[0]);
    EXPECT_TRUE(is_open(ends[0]));
  }
  EXPECT_FALSE(is_open(ends[0]));
  ::close(ends[1]);
}

TEST(UniqueFd, MoveAssignmentClosesTheDescriptorItHeld) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  tv::UniqueFd held(ends[0]);
  held = tv::UniqueFd(ends[1]);
  EXPECT_FALSE(is_open(ends[0]));
  EXPECT_TRUE(is_open(ends[1]));
  EXPECT_EQ(held.get(), ends[1]);
  auto& same = held;
  held = std::move(same);  // self-assignment keeps the descriptor open
  EXPECT_TRUE(is_open(ends[1]));
}

TEST(UniqueFd, AFailedOpenOwnsNothing) {
  const tv::UniqueFd none(::open("/nonexistent/telvane", O_RDONLY | O_CLOEXEC));
  EXPECT_FALSE(none);
  EXPECT_EQ(none.get(), -1);
  EXPECT_FALSE(tv::UniqueFd());
}

}  // namespace
