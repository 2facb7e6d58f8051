/*
 * Tests SemVer::parse against tables of accepted and refused texts. Each accepted text must yield
 * the expected major, minor, patch, pre-release and build parts, and to_string must give the same
 * text back. A third test shows that pre-release and build metadata both count in equality.
 */
#include "common/semver.h"

#include <gtest/gtest.h>

namespace ornix {
namespace {

TEST(CommonSemVer, ParsesEveryPartOfTheGrammar) {
  struct Case {
    const char* text;
    SemVer want;
  };
  // The last case is 2^64 - 1, so a part may fill a whole 64-bit unsigned value.
  const Case cases[] = {
      {"0.0.0", {0, 0, 0, "", ""}},
      {"3.0.6", {3, 0, 6, "", ""}},
      {"3.0.6-rc.1", {3, 0, 6, "rc.1", ""}},
      {"1.0.0-alpha-1.x-y", {1, 0, 0, "alpha-1.x-y", ""}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0+001.exp-sha", {1, 0, 0, "", "001.exp-sha"}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
      {"18446744073709551615.1.2", {18446744073709551615ull, 1, 2, "", ""}},
  };
  for (const auto& c : cases) {
    const auto got = SemVer::parse(c.text);
    // ASSERT ends the test on failure, so value() is never read from a failed parse.
    ASSERT_TRUE(got.ok()) << c.text;
    EXPECT_EQ(got.value(), c.want) << c.text;
    EXPECT_EQ(got->to_string(), c.text);
  }
}

TEST(CommonSemVer, RefusesAnythingOutsideTheGrammar) {
  // The refused texts include leading zeros, empty or missing identifiers, stray spaces or
  // prefixes, 2^64 as a part and non-ASCII bytes.
  const char* bad[] = {
      "",          "1.2",        "1.2.3.4",     "v1.2.3",  "01.2.3",     "1.02.3",
      "1.2.03",    "1.2.3-",     "1.2.3+",      "1.2.3-01", "1.2.3-rc..1", "1.2.3-rc.",
      "1.2.3-a_b", "1.2.3+a+b",  "1.2.3+a..b",  " 1.2.3",  "1.2.3 ",     "+1.2.3",
      "1.2.-3",    "1..3",       "a.b.c",       "1.2.3-rc.1+", "18446744073709551616.0.0",
      "1.2.3-\xc3\xa9",
  };
  for (const char* text : bad) EXPECT_FALSE(SemVer::parse(text).ok()) << '"' << text << '"';
}

TEST(CommonSemVer, BuildMetadataTakesPartInEquality) {
  EXPECT_NE(SemVer::parse("3.0.6").value(), SemVer::parse("3.0.6+abc").value());
  EXPECT_NE(SemVer::parse("3.0.6").value(), SemVer::parse("3.0.6-rc.1").value());
  EXPECT_EQ(SemVer::parse("3.0.6-rc.1+b").value(), (SemVer{3, 0, 6, "rc.1", "b"}));
}

}  // namespace
}  // namespace ornix
