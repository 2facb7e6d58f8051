/*
 * Tests is_valid_utf8 and utf8_lossy together: well-formed input must pass and come back byte for
 * byte, and ill-formed input must fail and come back with the expected replacements.
 */
#include "locator/utf8.h"

#include <gtest/gtest.h>

namespace ornix::locator_detail {
namespace {

constexpr const char* kFffd = "\xEF\xBF\xBD";

TEST(LocatorUtf8, ValidTextPassesThroughUnchanged) {
  for (const char* text : {"", "plain", "caf\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf"}) {
    EXPECT_TRUE(is_valid_utf8(text)) << text;
    EXPECT_EQ(utf8_lossy(text), text);
  }
}

TEST(LocatorUtf8, EachMaximalIllFormedSubsequenceBecomesOneReplacement) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string r = kFffd;
  // The counts follow sequence_length. In "a\xe2\x82b" the lead byte accepts 0x82, so bad_len
  // reaches 2 before 'b' stops it, which gives one replacement. When a second byte is rejected,
  // bad_len stays 1, so each later byte is replaced on its own; that gives three for the surrogate
  // case and four for the one above U+10FFFF.
  const Case cases[] = {
      {"\xff", r},
      {"a\xe2\x82" "b", "a" + r + "b"},        // truncated 3-byte sequence: one replacement
      {"\xe2\x82", r},                           // truncated at the end
      {"\xc0\xaf", r + r},                       // overlong
      {"\xed\xa0\x80", r + r + r},               // surrogate
      {"\xf4\x90\x80\x80", r + r + r + r},       // above U+10FFFF
      {"v3.0.6-x\xff" "y", "v3.0.6-x" + r + "y"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(is_valid_utf8(c.in));
    EXPECT_EQ(utf8_lossy(c.in), c.out);
  }
}

}  // namespace
}  // namespace ornix::locator_detail
