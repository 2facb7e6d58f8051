/*
 * Checks that fatal ends the process with exit code 101, its message on standard error.
 */
#include "common/fatal.h"

#include <gtest/gtest.h>

namespace ornix {
namespace {

TEST(FatalDeathTest, ExitsWith101AndMessage) {
  EXPECT_EXIT(fatal("broken invariant"), ::testing::ExitedWithCode(101), "broken invariant");
}

}  // namespace
}  // namespace ornix
