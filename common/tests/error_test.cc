/*
 * Checks that Error prints its context chain outermost first, and that Result and Status carry
 * either a value or an Error through the ORNIX_ASSIGN_OR_RETURN and ORNIX_TRY macros.
 */
#include "common/error.h"

#include <gtest/gtest.h>

namespace ornix {
namespace {

Result<int> parse_positive(int v) {
  if (v <= 0) return Error("not positive");
  return v;
}

Result<int> doubled(int v) {
  ORNIX_ASSIGN_OR_RETURN(int x, parse_positive(v));
  return 2 * x;
}

Status checked(int v) {
  ORNIX_TRY(parse_positive(v));
  return {};
}

TEST(ErrorTest, ContextChainPrintsOutermostFirst) {
  Error e("disk full");
  // with_context returns the Error so calls chain; context() keeps them innermost first while
  // to_string prints them reversed.
  e.with_context("writing receipt").with_context("prove-file");
  EXPECT_EQ(e.to_string(), "prove-file: writing receipt: disk full");
  EXPECT_EQ(e.context().front(), "writing receipt");
}

TEST(ErrorTest, ResultPropagatesThroughMacros) {
  EXPECT_EQ(*doubled(4), 8);
  auto bad = doubled(-1);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "not positive");
  EXPECT_TRUE(checked(1).ok());
  EXPECT_EQ(checked(0).error().message(), "not positive");
}

}  // namespace
}  // namespace ornix
