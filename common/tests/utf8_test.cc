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
  // Each encoding length is accepted up to U+10FFFF, and each strict rule is rejected once.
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

TEST(Utf8, LossyTextPassesValidTextThrough) {
  // Valid input, up to U+10FFFF, comes back byte for byte.
  for (const char* text : {"", "plain", "caf\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf"})
    EXPECT_EQ(utf8_lossy(text), text);
}

TEST(Utf8, LossyTextReplacesEachMaximalIllFormedSubsequenceOnce) {
  struct Case {
    std::string in;
    std::string out;
  };
  // U+FFFD in UTF-8.
  const std::string r = "\xEF\xBF\xBD";
  // For "\xe2\x82" followed by "b", 82 fits E2's second-byte range but 'b' is no continuation, so
  // one replacement covers two bytes. C0 never starts a sequence, giving two replacements. A0
  // exceeds ED's limit of 9F, so ED, A0 and 80 are each replaced, giving three.
  const Case cases[] = {
      {"\xff", r},
      {"a\xe2\x82" "b", "a" + r + "b"},   // truncated 3-byte sequence: one replacement
      {"\xe2\x82", r},                      // truncated at the end
      {"\xc0\xaf", r + r},                  // overlong
      {"\xed\xa0\x80", r + r + r},          // surrogate
      {"\xf4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"v3.0.6-x\xff" "y", "v3.0.6-x" + r + "y"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out);
}

}  // namespace
}  // namespace ornix
