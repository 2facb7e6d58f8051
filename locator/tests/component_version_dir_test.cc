#include "locator/paths/component_version_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "locator/distribution/cpp_version.h"
#include "temp_tree.h"

namespace ornix {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

SemVer v(std::uint64_t major, std::uint64_t minor, std::uint64_t patch, std::string pre = "",
         std::string build = "") {
  return SemVer{major, minor, patch, std::move(pre), std::move(build)};
}

TEST(Component, DisplayNamesInOrder) {
  std::vector<std::string_view> names;
  for (Component c : kAllComponents) names.push_back(display_name(c));
  EXPECT_EQ(names, (std::vector<std::string_view>{"cargo-ornixlab", "cpp", "gdb", "oxvm", "rust", "ornix-groth16"}));
  EXPECT_EQ(display_name(OperatingSystem::MacOs), "Mac OS");
  EXPECT_EQ(display_name(OperatingSystem::Linux), "Linux");
}

TEST(VersionFromDirName, ReadsEachNameFormOfEachComponent) {
  struct Case {
    Component component;
    const char* name;
    std::optional<SemVer> want;
  };
  const auto none = std::nullopt;
  const Component cargo = Component::CargoOrnixlab, cpp = Component::Cpp, rust = Component::Rust;
  const Case cases[] = {
      // The "v" form, for every component.
      {cargo, "v3.0.6-cargo-ornixlab", v(3, 0, 6)},
      {cargo, "v3.0.6-cargo-ornixlab-extra", v(3, 0, 6)},
      {cargo, "3.0.6-cargo-ornixlab", none},
      {cargo, "v3.0-cargo-ornixlab", none},
      {cargo, "v3.0.6-gdb", none},
      {Component::Gdb, "v3.0.6-gdb", v(3, 0, 6)},
      {Component::Oxvm, "v1.0.0-oxvm", v(1, 0, 0)},
      {Component::OrnixGroth16, "v0.1.0-ornix-groth16", v(0, 1, 0)},
      {cargo, "v3.0.6-rc.1-cargo-ornixlab", v(3, 0, 6, "rc.1")},
      {cargo, "v3.0.6-rc.1-x-cargo-ornixlab", v(3, 0, 6, "rc.1")},
      {cargo, "v3.0.6-a-b-c-cargo-ornixlab", none},
      {cargo, "v3.0.6+abc-cargo-ornixlab", v(3, 0, 6, "", "abc")},
      {cargo, "v3.0.6-rc.1+abc-cargo-ornixlab", v(3, 0, 6, "rc.1", "abc")},
      {cargo, "v-cargo-ornixlab", none},
      {cargo, "v03.0.6-cargo-ornixlab", none},
      {cargo, "v3.0.6-cargo-ornixlab\xEF\xBF\xBD", v(3, 0, 6)},
      {cargo, "ox.3.0.6", none},
      {cargo, "c_3.0.6", none},
      // rust: the "ox." form, the "rust_" form, the "v" form.
      {rust, "ox.1.88.0", v(1, 88, 0)},
      {rust, "ox.1.88.0-foo", v(1, 88, 0)},
      {rust, "ox.1.88.0-rc.1", v(1, 88, 0)},
      {rust, "ox.1.88", none},
      {rust, "rust_anything_ox.1.88.0-rc.1", v(1, 88, 0, "rc.1")},
      {rust, "rust_a_b_ox.1.88.0+b.1", v(1, 88, 0, "", "b.1")},
      {rust, "rust_1.88.0", none},
      {rust, "rust_ox.", none},
      {rust, "rust_x_ox.1.88.0_tail", none},
      {rust, "v1.88.0-rust", v(1, 88, 0)},
      {rust, "c_1.88.0", none},
      {rust, "1.88.0", none},
      // cpp: the "c_" form, the "v" form, the bare tag form.
      {cpp, "c_2024.01.05", v(2024, 1, 5)},
      {cpp, "c_x_2024.1.5", v(2024, 1, 5)},
      {cpp, "2024.01.05-anything", v(2024, 1, 5)},
      {cpp, "2024.01.05", v(2024, 1, 5)},
      {cpp, "1.2", none},
      {cpp, "1.2.3.4", none},
      {cpp, "+1.2.3", v(1, 2, 3)},
      {cpp, "1.2.x", none},
      {cpp, "v1.2.3-cpp", v(1, 2, 3)},
      {cpp, "v2024.01.05-cpp", none},
      {cpp, "v1.2.3", none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(version_from_dir_name(c.component, c.name), c.want)
        << display_name(c.component) << " " << c.name;
  }
}

TEST(ParseCppVersionTag, ReadsThreeUnsignedNumbers) {
  struct Case {
    const char* tag;
    std::optional<SemVer> want;
    const char* error;
  };
  const Case cases[] = {
      {"2024.01.05", v(2024, 1, 5), nullptr},
      {"+1.+2.+3", v(1, 2, 3), nullptr},
      {"0.0.18446744073709551615", v(0, 0, 18446744073709551615ull), nullptr},
      {"1.2", std::nullopt, "Invalid C++ version tag format"},
      {"1.2.3.4", std::nullopt, "Invalid C++ version tag format"},
      {"", std::nullopt, "Invalid C++ version tag format"},
      {"1..3", std::nullopt, "Invalid C++ version number"},
      {"1.+.3", std::nullopt, "Invalid C++ version number"},
      {"1.-2.3", std::nullopt, "Invalid C++ version number"},
      {"1.2.3a", std::nullopt, "Invalid C++ version number"},
      {"1.2. 3", std::nullopt, "Invalid C++ version number"},
      {"1.2.18446744073709551616", std::nullopt, "Invalid C++ version number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const auto got = parse_cpp_version_tag(c.tag);
    if (c.want) {
      ASSERT_TRUE(got.ok());
      EXPECT_EQ(got.value(), *c.want);
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().kind(), LocatorErrorKind::InvalidVersion);
      EXPECT_EQ(got.error().text(), c.error);
    }
  }
}

class FindVersionDir : public ::testing::Test {
 protected:
  FindVersionDir() {
    env_.base_dir = tree_.root();
    env_.platform = Platform{"x86_64", OperatingSystem::Linux};
    // The lookup must call neither publishing hook.
    env_.publish_probe = [this] { ++hook_calls_; return std::optional<std::uint64_t>(); };
    env_.publish_action = [this]() -> LocatorResult<std::uint64_t> { ++hook_calls_; return 0; };
  }
  ~FindVersionDir() override { EXPECT_EQ(hook_calls_, 0); }

  fs::path ext(std::string_view name) const { return tree_.root() / "extensions" / name; }
  LocatorResult<fs::path> find(Component c, const SemVer& wanted) const {
    return find_component_version_dir(env_, c, wanted);
  }
  void expect_not_found(const LocatorResult<fs::path>& got, const SemVer& wanted) const {
    ASSERT_FALSE(got.ok());
    ASSERT_EQ(got.error().kind(), LocatorErrorKind::VersionNotFound);
    EXPECT_EQ(got.error().version(), wanted);
  }

  TempTree tree_;
  LocatorEnvironment env_;
  int hook_calls_ = 0;
};

TEST_F(FindVersionDir, NoExtensionsOrAnEmptyOneIsVersionNotFound) {
  const SemVer wanted = v(3, 0, 6, "rc.1", "b");
  expect_not_found(find(Component::CargoOrnixlab, wanted), wanted);
  tree_.dir("extensions");
  expect_not_found(find(Component::CargoOrnixlab, wanted), wanted);
}

TEST_F(FindVersionDir, BaseDirectoryWithANulByteIsVersionNotFound) {
  env_.base_dir = tree_.root().string() + std::string("\0x", 2);
  expect_not_found(find(Component::CargoOrnixlab, v(3, 0, 6)), v(3, 0, 6));
}

TEST_F(FindVersionDir, ExtensionsThatIsAFileIsAnIoError) {
  tree_.file("extensions", "x");
  const auto got = find(Component::CargoOrnixlab, v(3, 0, 6));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().kind(), LocatorErrorKind::Io);
  EXPECT_TRUE(got.error().text().starts_with("cannot list directory " + ext("").parent_path().string() + ": "))
      << got.error().text();
}

TEST_F(FindVersionDir, FindsTheDirectoryAmongOthers) {
  for (const char* name : {"3.0.6-cargo-ornixlab", "v3.0-cargo-ornixlab", "v3.0.6-gdb", "v3.0.6+abc-cargo-ornixlab",
                           "v3.0.7-cargo-ornixlab", "v3.0.6-cargo-ornixlab"})
    tree_.dir("extensions/" + std::string(name));
  const auto got = find(Component::CargoOrnixlab, v(3, 0, 6));
  ASSERT_TRUE(got.ok()) << got.error().text();
  EXPECT_EQ(got.value(), ext("v3.0.6-cargo-ornixlab"));

  const auto with_build = find(Component::CargoOrnixlab, v(3, 0, 6, "", "abc"));
  ASSERT_TRUE(with_build.ok());
  EXPECT_EQ(with_build.value(), ext("v3.0.6+abc-cargo-ornixlab"));
  expect_not_found(find(Component::CargoOrnixlab, v(3, 0, 6, "rc.1")), v(3, 0, 6, "rc.1"));
}

TEST_F(FindVersionDir, PassesOverSymlinksAndFiles) {
  const auto real = tree_.dir("real");
  tree_.symlink("extensions/v3.0.6-cargo-ornixlab", real);
  tree_.file("extensions/v3.0.6-cargo-ornixlab-file");
  tree_.symlink("extensions/v3.0.6-cargo-ornixlab-dangling", tree_.root() / "missing");
  expect_not_found(find(Component::CargoOrnixlab, v(3, 0, 6)), v(3, 0, 6));
}

TEST_F(FindVersionDir, NameThatIsNotUtf8IsReturnedByteForByte) {
  const std::string name = "v3.0.6-cargo-ornixlab\xff\xfe";
  tree_.dir("extensions/" + name);
  const auto got = find(Component::CargoOrnixlab, v(3, 0, 6));
  ASSERT_TRUE(got.ok()) << got.error().text();
  EXPECT_EQ(got->filename().native(), name);
  EXPECT_TRUE(fs::is_directory(got.value()));
}

// Of two directories that hold the wanted version the one with the smaller
// name is taken, whichever was made (and so, usually, listed) first.
TEST_F(FindVersionDir, ChoiceAmongSeveralMatchesDoesNotDependOnListingOrder) {
  const std::vector<std::string> names = {"v3.0.6-cargo-ornixlab-b", "v3.0.6-cargo-ornixlab",
                                          "v3.0.6-cargo-ornixlab-a", "v3.0.6-rc-cargo-ornixlab"};
  for (int round = 0; round < 2; ++round) {
    TempTree tree;
    env_.base_dir = tree.root();
    for (size_t i = 0; i < names.size(); ++i) tree.dir("extensions/" + names[round == 0 ? i : names.size() - 1 - i]);
    const auto got = find(Component::CargoOrnixlab, v(3, 0, 6));
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value(), tree.root() / "extensions" / "v3.0.6-cargo-ornixlab");
  }
}

TEST_F(FindVersionDir, CppTakesThePlatformTargetDirectoryWhenItExists) {
  tree_.dir("extensions/c_2024.01.05");
  auto got = find(Component::Cpp, v(2024, 1, 5));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), ext("c_2024.01.05"));

  tree_.file("extensions/c_2024.01.05/riscv32im-linux-x86_64");  // any type counts
  got = find(Component::Cpp, v(2024, 1, 5));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), ext("c_2024.01.05") / "riscv32im-linux-x86_64");

  env_.platform = Platform{"aarch64", OperatingSystem::MacOs};
  tree_.dir("extensions/c_2024.01.05/riscv32im-osx-arm64");
  got = find(Component::Cpp, v(2024, 1, 5));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), ext("c_2024.01.05") / "riscv32im-osx-arm64");
}

TEST_F(FindVersionDir, CppOnAnUnknownPlatform) {
  tree_.dir("extensions/2024.01.05-x");
  struct Case {
    Platform platform;
    const char* text;
  };
  const Case cases[] = {
      {{"aarch64", OperatingSystem::Linux}, "unknown architecture aarch64 for Linux"},
      {{"x86_64", OperatingSystem::MacOs}, "unknown architecture x86_64 for Mac OS"},
  };
  for (const auto& c : cases) {
    env_.platform = c.platform;
    const auto got = find(Component::Cpp, v(2024, 1, 5));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().kind(), LocatorErrorKind::UnknownPlatform);
    EXPECT_EQ(got.error().text(), c.text);
    // Without a match the platform is not looked at.
    expect_not_found(find(Component::Cpp, v(2024, 1, 6)), v(2024, 1, 6));
  }
}

TEST_F(FindVersionDir, OtherComponentsIgnoreThePlatform) {
  env_.platform = Platform{"aarch64", OperatingSystem::Linux};
  tree_.dir("extensions/ox.1.88.0-foo");
  const auto got = find(Component::Rust, v(1, 88, 0));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), ext("ox.1.88.0-foo"));
}

}  // namespace
}  // namespace ornix
