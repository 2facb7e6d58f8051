// The strict version parser that the ABI version attribute relies on.
#include "common/semver.h"

#include <gtest/gtest.h>

namespace ornix {
namespace {

// Every accepted text must parse into exactly these parts and print back unchanged; the last case
// shows that a component may use the whole uint64_t range.
TEST(SemVer, ParsesStrictVersions) {
  struct Case {
    const char* text;
    uint64_t major, minor, patch;
    const char* pre;
    const char* build;
  };
  const Case cases[] = {
      {"1.0.0", 1, 0, 0, "", ""},
      {"0.0.0", 0, 0, 0, "", ""},
      {"3.0.6", 3, 0, 6, "", ""},
      {"10.20.30", 10, 20, 30, "", ""},
      {"1.2.3-alpha.1", 1, 2, 3, "alpha.1", ""},
      {"1.2.3-0.3.7", 1, 2, 3, "0.3.7", ""},
      {"1.2.3-x-y-z.--", 1, 2, 3, "x-y-z.--", ""},
      {"1.2.3+build.001", 1, 2, 3, "", "build.001"},
      {"1.2.3-rc.1+sha.5114f85", 1, 2, 3, "rc.1", "sha.5114f85"},
      {"18446744073709551615.0.0", UINT64_MAX, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    auto v = SemVer::parse(c.text);
    // ASSERT_TRUE leaves the test on failure, so `v` is never dereferenced when parsing has
    // failed.
    ASSERT_TRUE(v.ok()) << c.text << ": " << v.error().to_string();
    EXPECT_EQ(v->major, c.major) << c.text;
    EXPECT_EQ(v->minor, c.minor) << c.text;
    EXPECT_EQ(v->patch, c.patch) << c.text;
    EXPECT_EQ(v->pre, c.pre) << c.text;
    EXPECT_EQ(v->build, c.build) << c.text;
    // Round trip: to_string must rebuild the exact input, separators included.
    EXPECT_EQ(v->to_string(), c.text);
  }
}

TEST(SemVer, RejectsNonVersions) {
  // Rejected: missing or extra components, surrounding text, leading zeros in numbers and in a
  // numeric prerelease part, empty identifiers, a non-ASCII byte, a second '+', and 2^64, which
  // overflows.
  for (const char* text : {"", "1", "1.0", "1.0.", "v1.0.0", " 1.0.0", "1.0.0 ", "01.0.0", "1.00.0", "1.0.00",
                           "1.0.0-", "1.0.0+", "1.0.0-01", "1.0.0-a..b", "1.0.0-a.", "1.0.0+a..b", "1.0.0-é",
                           "1.0.0+b+c", "1.0.0.0", "18446744073709551616.0.0", "a.b.c", "1.-1.0"}) {
    EXPECT_FALSE(SemVer::parse(text).ok()) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace ornix
