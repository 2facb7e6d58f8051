/*
 * Tests load_settings, which reads a TOML file into default_versions, mapping component names to
 * version text, and unknown_tables, which keeps any other top-level keys with their values. Every
 * run first raises one info event, saying either that the file is missing or that it is being
 * loaded. After that come warnings: one for each version that is not semver, then one for each
 * unknown key. A missing file gives empty settings; unreadable files are Environment errors and
 * malformed content is Other.
 */
#include "locator/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "temp_tree.h"

namespace ornix {
namespace {

using testing::TempTree;

// Holds one load's result together with the events raised during it, in order.
struct Loaded {
  LocatorResult<Settings> result;
  std::vector<LocatorEvent> events;
};

// Collects every event in the order that load_settings raises it.
Loaded load(const std::filesystem::path& path) {
  std::vector<LocatorEvent> events;
  auto result = load_settings(path, [&](LocatorEvent e) { events.push_back(std::move(e)); });
  return {std::move(result), std::move(events)};
}

// Builds the exact warning text for a version that is not semver, for example "v3.0.6" for
// cargo-ornixlab.
std::string warning_semver(std::string_view version, std::string_view component) {
  return "! Warning: settings.toml: invalid semver `" + std::string(version) + "` for component `" +
         std::string(component) + "`";
}
// Builds the exact warning text for a top-level key other than default_versions.
std::string warning_table(std::string_view key) {
  return "! Warning: settings.toml: unknown table `" + std::string(key) + "`";
}

TEST(LoadSettings, MissingFileGivesEmptySettingsAndOneNotice) {
  TempTree t;
  const auto path = t / "settings.toml";
  const Loaded got = load(path);
  ASSERT_TRUE(got.result.ok());
  EXPECT_TRUE(got.result->default_versions.empty());
  EXPECT_TRUE(got.result->unknown_tables.empty());
  EXPECT_EQ(got.events, (std::vector{LocatorEvent::info("No settings file found at " + path.string() +
                                                        ", using defaults")}));
}

// Files that load: the settings as written, and the warnings after the
// "Loading settings from" notice.
TEST(LoadSettings, LoadsEntriesAndWarnsAboutBadVersionsAndUnknownKeys) {
  struct Case {
    const char* name;
    const char* content;
    std::unordered_map<std::string, std::string> versions;
    std::vector<std::string> unknown_keys;
    std::vector<std::string> warnings;
  };
  // A bad version is still stored as written and only raises a warning. Component keys are not
  // validated. Unknown keys come back in sorted order with their case kept, so "Default_Versions"
  // does not match the known table.
  const Case cases[] = {
      {"empty file", "", {}, {}, {}},
      {"one good version",
       "[default_versions]\ncargo-ornixlab = \"3.0.6\"\n",
       {{"cargo-ornixlab", "3.0.6"}},
       {},
       {}},
      {"leading v is no version",
       "[default_versions]\ncargo-ornixlab = \"v3.0.6\"\n",
       {{"cargo-ornixlab", "v3.0.6"}},
       {},
       {warning_semver("v3.0.6", "cargo-ornixlab")}},
      {"two numbers are no version",
       "default_versions = { rust = \"1.88\" }\n",
       {{"rust", "1.88"}},
       {},
       {warning_semver("1.88", "rust")}},
      {"keys are not checked against the components",
       "[default_versions]\nnot-a-component = \"1.2.3-rc.1+b\"\n",
       {{"not-a-component", "1.2.3-rc.1+b"}},
       {},
       {}},
      {"unknown keys in key order, whatever their type",
       "beta = 1\n[zeta]\nx = 1\n[alpha]\n",
       {},
       {"alpha", "beta", "zeta"},
       {warning_table("alpha"), warning_table("beta"), warning_table("zeta")}},
      {"the key is matched with its case",
       "[Default_Versions]\ncpp = \"1.0.0\"\n",
       {},
       {"Default_Versions"},
       {warning_table("Default_Versions")}},
      {"version warnings come before unknown-key warnings",
       "zz = true\n[default_versions]\ngdb = \"latest\"\n",
       {{"gdb", "latest"}},
       {"zz"},
       {warning_semver("latest", "gdb"), warning_table("zz")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree t;
    const auto path = t.file("settings.toml", c.content);
    const Loaded got = load(path);
    ASSERT_TRUE(got.result.ok()) << got.result.error().text();
    EXPECT_EQ(got.result->default_versions, c.versions);
    std::vector<std::string> keys;
    for (auto&& [key, value] : got.result->unknown_tables) keys.emplace_back(key.str());
    EXPECT_EQ(keys, c.unknown_keys);
    std::vector<LocatorEvent> want{LocatorEvent::info("Loading settings from " + path.string())};
    for (const auto& w : c.warnings) want.push_back(LocatorEvent::warning(w));
    EXPECT_EQ(got.events, want);
  }
}

// Unknown keys keep their parsed TOML values: an integer at the top level, and a string inside a
// nested table.
TEST(LoadSettings, UnknownEntriesKeepTheirValues) {
  TempTree t;
  const Loaded got = load(t.file("settings.toml", "beta = 1\n[zeta]\nx = \"y\"\n"));
  ASSERT_TRUE(got.result.ok());
  const auto& tables = got.result->unknown_tables;
  EXPECT_EQ(tables["beta"].value<int64_t>(), 1);
  EXPECT_EQ(tables["zeta"]["x"].value<std::string>(), "y");
}

// Files that fail: the error, and only the "Loading" notice before it.
TEST(LoadSettings, UnreadableOrInvalidFilesFail) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // absent: a directory named settings.toml
    LocatorErrorKind kind;
    std::string prefix;
  };
  // A version written as a number, or default_versions written as a string, is a type error
  // reported as invalid TOML rather than as a warning.
  const Case cases[] = {
      {"directory", std::nullopt, LocatorErrorKind::Environment, "Failed to read settings file: "},
      {"not UTF-8", std::string("[default_versions]\ncpp = \"1.2.3\xff\"\n"), LocatorErrorKind::Environment,
       "Failed to read settings file: "},
      {"version as a number", std::string("[default_versions]\ncargo-ornixlab = 3\n"), LocatorErrorKind::Other,
       "invalid TOML in settings.toml file: "},
      {"default_versions not a table", std::string("default_versions = \"3.0.6\"\n"), LocatorErrorKind::Other,
       "invalid TOML in settings.toml file: "},
      {"syntax error", std::string("[default_versions\ncpp = \n"), LocatorErrorKind::Other,
       "invalid TOML in settings.toml file: "},
      {"duplicate key", std::string("a = 1\na = 2\n"), LocatorErrorKind::Other,
       "invalid TOML in settings.toml file: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree t;
    const auto path = c.content ? t.file("settings.toml", *c.content) : t.dir("settings.toml");
    const Loaded got = load(path);
    ASSERT_FALSE(got.result.ok());
    EXPECT_EQ(got.result.error().kind(), c.kind);
    const std::string& text = got.result.error().text();
    EXPECT_TRUE(text.starts_with(c.prefix)) << text;
    // The prefix ends with a colon and a space, and the reader's description must follow it.
    EXPECT_GT(text.size(), c.prefix.size()) << "the reader's description follows the colon";
    EXPECT_EQ(got.events, (std::vector{LocatorEvent::info("Loading settings from " + path.string())}));
  }
}

// The directory name holds a byte that is not valid UTF-8. The notice must show it as a
// replacement sequence and keep the rest of the path unchanged.
TEST(LoadSettings, PathInNoticesShowsInvalidBytesAsReplacement) {
  TempTree t;
  const auto path = t.dir("odd\xff") / "settings.toml";
  const Loaded got = load(path);
  ASSERT_TRUE(got.result.ok());
  ASSERT_EQ(got.events.size(), 1u);
  EXPECT_EQ(got.events[0].text,
            "No settings file found at " + t.root().string() + "/odd\xEF\xBF\xBD/settings.toml, using defaults");
}

// An empty handler is accepted: the warnings for the unknown key and the bad version are dropped,
// and the load still succeeds.
TEST(LoadSettings, WorksWithoutAHandler) {
  TempTree t;
  const auto got = load_settings(t.file("settings.toml", "x = 1\n[default_versions]\ncpp = \"bad\"\n"), {});
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->default_versions.at("cpp"), "bad");
}

}  // namespace
}  // namespace ornix
