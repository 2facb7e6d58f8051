// Strict UTF-8 validation.
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace ornix {
namespace {

TEST(Utf8, StrictValidation) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xc3\xa9", true},
      {"\xe2\x82\xac", true},
      {"\xf0\x9f\x98\x80", true},
      {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
      {"\xc3", false},              // truncated
      {"\xc0\xaf", false},          // overlong
      {"\xe0\x80\xaf", false},      // overlong
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xff", false},
      {"\x80", false},              // stray continuation
      {"\xe2\x82", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(std::string_view(c.bytes)), c.valid) << c.bytes;
}

}  // namespace
}  // namespace ornix
