#include "binfmt/semver.h"

#include <gtest/gtest.h>

namespace ornix {
namespace {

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
    ASSERT_TRUE(v.ok()) << c.text << ": " << v.error().to_string();
    EXPECT_EQ(v->major, c.major) << c.text;
    EXPECT_EQ(v->minor, c.minor) << c.text;
    EXPECT_EQ(v->patch, c.patch) << c.text;
    EXPECT_EQ(v->pre, c.pre) << c.text;
    EXPECT_EQ(v->build, c.build) << c.text;
    EXPECT_EQ(v->to_string(), c.text);
  }
}

TEST(SemVer, RejectsNonVersions) {
  for (const char* text : {"", "1", "1.0", "1.0.", "v1.0.0", " 1.0.0", "1.0.0 ", "01.0.0", "1.00.0", "1.0.00",
                           "1.0.0-", "1.0.0+", "1.0.0-01", "1.0.0-a..b", "1.0.0-a.", "1.0.0+a..b", "1.0.0-é",
                           "1.0.0+b+c", "1.0.0.0", "18446744073709551616.0.0", "a.b.c", "1.-1.0"}) {
    EXPECT_FALSE(SemVer::parse(text).ok()) << '"' << text << '"';
  }
}

TEST(SemVer, PartsCheckedAlone) {
  EXPECT_TRUE(check_pre_release("alpha.0.x-1").ok());
  EXPECT_FALSE(check_pre_release("").ok());
  EXPECT_FALSE(check_pre_release("alpha.01").ok());
  EXPECT_TRUE(check_build_metadata("001.sha").ok());
  EXPECT_FALSE(check_build_metadata("a_b").ok());
}

TEST(SemVer, Precedence) {
  // Ascending, from the Semantic Versioning 2.0.0 example chain and a few cores.
  const char* order[] = {"0.9.9",       "1.0.0-alpha",      "1.0.0-alpha.1", "1.0.0-alpha.beta",
                         "1.0.0-beta",  "1.0.0-beta.2",     "1.0.0-beta.11", "1.0.0-rc.1",
                         "1.0.0",       "1.0.1",            "1.1.0",         "2.0.0-0",
                         "2.0.0",       "10.0.0"};
  for (size_t i = 0; i + 1 < std::size(order); ++i) {
    auto a = SemVer::parse(order[i]).value(), b = SemVer::parse(order[i + 1]).value();
    EXPECT_LT(compare_precedence(a, b), 0) << order[i] << " < " << order[i + 1];
    EXPECT_GT(compare_precedence(b, a), 0) << order[i + 1] << " > " << order[i];
  }
  auto x = SemVer::parse("1.0.0+a").value(), y = SemVer::parse("1.0.0+b").value();
  EXPECT_EQ(compare_precedence(x, y), 0);
  EXPECT_NE(x, y);  // equality counts the build metadata
}

}  // namespace
}  // namespace ornix
