/*
 * Tests init_locator_environment, which takes a map of environment variables and works out the
 * base, tmp, settings, bin and toolchain paths. It creates the base directory, an empty .oxup
 * marker and tmp, then loads settings and looks for a GitHub token. Each test builds its files
 * inside a TempTree. The init helper collects every event passed to the handler, so tests can
 * compare the exact notice sequence. The last two tests call read_hosts_file_token directly to
 * check its error kinds and that its error texts hold no part of the token.
 */
#include "locator/environment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "locator/hosts_token.h"
#include "temp_tree.h"

namespace ornix {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempTree;

// Pairs the result of one initialisation with the events raised while it ran, so a test can check
// both from a single call.
struct Init {
  LocatorResult<LocatorEnvironment> result;
  std::vector<LocatorEvent> events;
};

// Runs initialisation with a handler that appends each event in order; the events are moved out
// only after the call returns, so the vector holds everything raised during it.
Init init(const EnvironmentVariables& vars) {
  std::vector<LocatorEvent> events;
  auto result = init_locator_environment(vars, [&](LocatorEvent e) { events.push_back(std::move(e)); });
  return {std::move(result), std::move(events)};
}

// Uses symlink_status so that a dangling symbolic link counts as existing; plain exists would
// follow the link and report false.
bool exists_no_follow(const fs::path& p) { return fs::exists(fs::symlink_status(p)); }

// Covers HOME being absent and HOME being empty. In both cases initialisation fails before
// anything is written: the valid ORNIX_HOME is not created and no event is raised.
TEST(InitLocatorEnvironment, RefusesAMissingOrEmptyHome) {
  TempTree t;
  const auto base = t / "base";
  for (const auto& vars : {EnvironmentVariables{{"ORNIX_HOME", base.string()}},
                           EnvironmentVariables{{"HOME", ""}, {"ORNIX_HOME", base.string()}}}) {
    const Init got = init(vars);
    ASSERT_FALSE(got.result.ok());
    EXPECT_EQ(got.result.error().kind(), LocatorErrorKind::Environment);
    EXPECT_EQ(got.result.error().text(), "Could not determine home directory");
    EXPECT_TRUE(got.events.empty());
    EXPECT_FALSE(exists_no_follow(base));
  }
}

// With only HOME set, the base defaults to HOME/.ornix, while bin and toolchains are derived under
// HOME/.cargo and HOME/.rustup. Only the base, the marker and tmp are created on disk.
TEST(InitLocatorEnvironment, FreshHomeGetsBaseDirectoryMarkerAndTmp) {
  TempTree t;
  const auto home = t.dir("home");
  const Init got = init({{"HOME", home.string()}});
  ASSERT_TRUE(got.result.ok()) << got.result.error().text();
  const LocatorEnvironment& env = got.result.value();

  const auto base = home / ".ornix";
  EXPECT_EQ(env.base_dir, base);
  EXPECT_EQ(env.tmp_dir, base / "tmp");
  EXPECT_EQ(env.settings_path, base / "settings.toml");
  EXPECT_EQ(env.bin_dir, home / ".cargo" / "bin");
  EXPECT_EQ(env.toolchains_dir, home / ".rustup" / "toolchains");
  EXPECT_TRUE(fs::is_regular_file(base / ".oxup"));
  EXPECT_EQ(fs::file_size(base / ".oxup"), 0u);
  EXPECT_TRUE(fs::is_directory(base / "tmp"));
  EXPECT_FALSE(exists_no_follow(base / "extensions"));
  EXPECT_FALSE(exists_no_follow(home / ".cargo"));
  EXPECT_FALSE(exists_no_follow(home / ".rustup"));

  // With no settings file, the two info events arrive in this order: initialisation first, then
  // the fallback to defaults.
  EXPECT_EQ(got.events, (std::vector{
                            LocatorEvent::info("Initialized environment at " + base.string()),
                            LocatorEvent::info("No settings file found at " + (base / "settings.toml").string() +
                                               ", using defaults"),
                        }));

  // None of these fields come from the variables: the platform expected here is fixed, the key has
  // a 2048-bit modulus, every base URL is https, and both publish hooks are set but report the
  // feature as not enabled.
  EXPECT_EQ(env.platform, (Platform{"x86_64", OperatingSystem::Linux}));
  EXPECT_EQ(env.public_key.modulus.bit_length(), 2048u);
  EXPECT_EQ(env.public_key.length_parameter, 32u);
  for (const auto* url : {&env.base_addresses.release_base_url, &env.base_addresses.api_base_url,
                          &env.base_addresses.site_base_url, &env.base_addresses.artifact_base_url})
    EXPECT_TRUE(url->starts_with("https://")) << *url;
  ASSERT_TRUE(env.publish_probe && env.publish_action);
  EXPECT_EQ(env.publish_probe(), std::nullopt);
  EXPECT_EQ(env.publish_action().error().text(), "publish feature not enabled");
  // There is no GITHUB_TOKEN and no hosts file under this home, so the token stays empty.
  EXPECT_FALSE(env.github_token.has_value());
  ASSERT_TRUE(env.event_handler);
}

TEST(InitLocatorEnvironment, DefaultInitialisationInstallsTheDiscardingHandler) {
  // The installed handler must accept notices without effect; a second
  // environment holds an equal key of its own.
  TempTree t;
  const auto a = init_locator_environment({{"HOME", t.dir("home").string()}}, discard_locator_event);
  // The second call reuses the home that the first call already set up, so it also covers
  // initialising over an existing base.
  const auto b = init_locator_environment({{"HOME", (t / "home").string()}}, discard_locator_event);
  ASSERT_TRUE(a.ok() && b.ok());
  a->event_handler(LocatorEvent::info("x"));
  // Two separately built environments must hold equal keys.
  EXPECT_EQ(a->public_key, b->public_key);
}

// A HOME that does not exist yet is not an error; every missing directory down to HOME/.ornix/tmp
// is created.
TEST(InitLocatorEnvironment, HomeThatDoesNotExistIsCreatedAsAParent) {
  TempTree t;
  const auto home = t / "not" / "yet";
  const Init got = init({{"HOME", home.string()}});
  ASSERT_TRUE(got.result.ok()) << got.result.error().text();
  EXPECT_TRUE(fs::is_directory(home / ".ornix" / "tmp"));
}

// ORNIX_HOME replaces HOME/.ornix as the base, also for tmp and settings, and the default base
// under HOME is then not created.
TEST(InitLocatorEnvironment, OrnixHomeNamesTheBaseDirectory) {
  TempTree t;
  const auto home = t.dir("home");
  const auto base = t / "elsewhere" / "ornix";
  const Init got = init({{"HOME", home.string()}, {"ORNIX_HOME", base.string()}});
  ASSERT_TRUE(got.result.ok()) << got.result.error().text();
  EXPECT_EQ(got.result->base_dir, base);
  EXPECT_EQ(got.result->tmp_dir, base / "tmp");
  EXPECT_EQ(got.result->settings_path, base / "settings.toml");
  EXPECT_TRUE(fs::is_regular_file(base / ".oxup"));
  EXPECT_FALSE(exists_no_follow(home / ".ornix"));
}

// A value holding the byte 0xff is not valid UTF-8. Each such variable is treated as unset, so its
// directory falls back to the HOME-based default and the bad path is never created.
TEST(InitLocatorEnvironment, VariablesThatAreNotUtf8FallBackToTheHomeDefaults) {
  TempTree t;
  const auto home = t.dir("home");
  const std::string bad = (t / "bad\xff").string();
  const Init got = init({{"HOME", home.string()},
                         {"ORNIX_HOME", bad},
                         {"RUSTUP_HOME", bad},
                         {"CARGO_HOME", bad}});
  ASSERT_TRUE(got.result.ok()) << got.result.error().text();
  EXPECT_EQ(got.result->base_dir, home / ".ornix");
  EXPECT_EQ(got.result->toolchains_dir, home / ".rustup" / "toolchains");
  EXPECT_EQ(got.result->bin_dir, home / ".cargo" / "bin");
  EXPECT_FALSE(exists_no_follow(bad));
}

// CARGO_HOME and RUSTUP_HOME only feed path derivation: bin and toolchains are joined onto them,
// but neither directory is created.
TEST(InitLocatorEnvironment, CargoAndRustupHomesAreNeverCreated) {
  TempTree t;
  const Init got = init({{"HOME", t.dir("home").string()},
                         {"RUSTUP_HOME", (t / "ru").string()},
                         {"CARGO_HOME", (t / "ca").string()}});
  ASSERT_TRUE(got.result.ok());
  EXPECT_EQ(got.result->toolchains_dir, t / "ru" / "toolchains");
  EXPECT_EQ(got.result->bin_dir, t / "ca" / "bin");
  EXPECT_FALSE(exists_no_follow(t / "ru"));
  EXPECT_FALSE(exists_no_follow(t / "ca"));
}

// An empty or relative base directory would put the locator's files under
// whatever directory the process runs in.
TEST(InitLocatorEnvironment, RefusesAnEmptyOrRelativeBaseDirectory) {
  TempTree t;
  const auto home = t.dir("home");
  struct Case {
    EnvironmentVariables vars;
    std::string text;
  };
  // An empty ORNIX_HOME is refused rather than treated as unset, unlike a value that is not UTF-8.
  // The message for a relative HOME ties the refusal to deriving the toolchain directory.
  const Case cases[] = {
      {{{"HOME", home.string()}, {"ORNIX_HOME", ""}},
       "ORNIX_HOME is set to the empty value; it must name an absolute directory"},
      {{{"HOME", home.string()}, {"ORNIX_HOME", "rel/ornix"}}, "ORNIX_HOME must be an absolute path, not `rel/ornix`"},
      {{{"HOME", "relhome"}},
       "HOME must be an absolute path to derive the toolchain directory from, not `relhome`"},
  };
  for (const auto& c : cases) {
    const Init got = init(c.vars);
    ASSERT_FALSE(got.result.ok());
    EXPECT_EQ(got.result.error().kind(), LocatorErrorKind::Environment);
    EXPECT_EQ(got.result.error().text(), c.text);
    EXPECT_TRUE(got.events.empty());
  }
  // This is checked after all the cases have run, which shows that none of the refused inputs
  // wrote under home or relative to the working directory.
  EXPECT_TRUE(fs::is_empty(home));
  EXPECT_FALSE(exists_no_follow("rel")) << "nothing is created relative to the working directory";
  EXPECT_FALSE(exists_no_follow("relhome"));
}

// An existing marker is left with its content rather than truncated, so initialisation can run
// again over a base that is already in use.
TEST(InitLocatorEnvironment, ExistingMarkerKeepsItsContent) {
  TempTree t;
  const auto marker = t.file("home/.ornix/.oxup", "kept");
  ASSERT_TRUE(init({{"HOME", (t / "home").string()}}).result.ok());
  EXPECT_EQ(read_file(marker), "kept");
}

// When the base is a regular file, creating the marker beneath it fails. The error is Io, it names
// the marker path, and the file's content is left intact.
TEST(InitLocatorEnvironment, BaseDirectoryThatIsAFileIsAnIoError) {
  TempTree t;
  const auto base = t.file("base", "not a directory");
  const Init got = init({{"HOME", t.dir("home").string()}, {"ORNIX_HOME", base.string()}});
  ASSERT_FALSE(got.result.ok());
  EXPECT_EQ(got.result.error().kind(), LocatorErrorKind::Io);
  EXPECT_NE(got.result.error().text().find((base / ".oxup").string()), std::string::npos)
      << got.result.error().text();
  EXPECT_EQ(read_file(base), "not a directory");
}

// A dangling symbolic link in place of the marker must not be followed: the
// file it points to is not created.
TEST(InitLocatorEnvironment, MarkerIsNeverCreatedThroughASymbolicLink) {
  // The link at base/.oxup points to a path that does not exist. Initialisation must fail with Io
  // instead of creating that target through the link.
  TempTree t;
  const auto base = t.dir("base");
  const auto target = t / "victim";
  t.symlink("base/.oxup", target);
  const Init got = init({{"HOME", t.dir("home").string()}, {"ORNIX_HOME", base.string()}});
  ASSERT_FALSE(got.result.ok());
  EXPECT_EQ(got.result.error().kind(), LocatorErrorKind::Io);
  EXPECT_FALSE(exists_no_follow(target));
}

TEST(InitLocatorEnvironment, TmpThatCannotBeCreatedIsAnIoError) {
  TempTree t;
  const auto base = t.dir("base");
  t.symlink("base/tmp", t / "missing" / "dir");  // dangling: counts as missing, and mkdir fails
  const Init got = init({{"HOME", t.dir("home").string()}, {"ORNIX_HOME", base.string()}});
  ASSERT_FALSE(got.result.ok());
  EXPECT_EQ(got.result.error().kind(), LocatorErrorKind::Io);
  // The text is the path followed by the system's reason, so only the prefix up to the colon is
  // compared.
  EXPECT_TRUE(got.result.error().text().starts_with("cannot create directory " + (base / "tmp").string() + ": "))
      << got.result.error().text();
}

// The first run shows that settings are read after the base is set up, and that a bad version only
// raises a warning. The second run overwrites the file with broken TOML, which turns the whole
// initialisation into an Other error.
TEST(InitLocatorEnvironment, SettingsAreLoadedLastAndTheirFailureFailsInitialisation) {
  TempTree t;
  const auto home = t.dir("home");
  const auto settings = t.file("home/.ornix/settings.toml", "[default_versions]\ncargo-ornixlab = \"v3.0.6\"\n");
  Init got = init({{"HOME", home.string()}});
  ASSERT_TRUE(got.result.ok());
  EXPECT_EQ(got.result->settings.default_versions.at("cargo-ornixlab"), "v3.0.6");
  EXPECT_EQ(got.events,
            (std::vector{
                LocatorEvent::info("Initialized environment at " + (home / ".ornix").string()),
                LocatorEvent::info("Loading settings from " + settings.string()),
                LocatorEvent::warning("! Warning: settings.toml: invalid semver `v3.0.6` for component `cargo-ornixlab`"),
            }));

  // TempTree::file rewrites the same path, so this run reuses the base built by the first run.
  t.file("home/.ornix/settings.toml", "[default_versions\n");
  got = init({{"HOME", home.string()}});
  ASSERT_FALSE(got.result.ok());
  EXPECT_EQ(got.result.error().kind(), LocatorErrorKind::Other);
  EXPECT_TRUE(got.result.error().text().starts_with("invalid TOML in settings.toml file: "));
}

// A token-shaped string placed in hosts files so that texts can be searched for it.
constexpr const char* kSecret = "gho_s3cr3tT0ken";

// GITHUB_TOKEN, when set and valid UTF-8, is used even if it is empty. Otherwise the token is read
// from HOME/.config/gh/hosts.yml. An unreadable, malformed or non-string value leaves the token
// empty without failing initialisation.
TEST(InitLocatorEnvironment, TokenComesFromTheVariableOrElseTheHostsFile) {
  const std::string good_file = std::string("github.com:\n  user: me\n  oauth_token: ") + kSecret + "\n";
  struct Case {
    const char* name;
    std::optional<std::string> variable;
    std::optional<std::string> hosts_file;
    std::optional<std::string> want;
  };
  // These cases require the file to be a single document in which github.com maps oauth_token to a
  // string. A number, boolean, list, mapping, null, second document or other host all give no
  // token.
  const Case cases[] = {
      {"variable wins over the file", "from-variable", good_file, "from-variable"},
      {"empty variable is a token; the file is not read", "", good_file, ""},
      {"variable that is not UTF-8 is ignored", std::string("bad\xff"), good_file, kSecret},
      {"file with one document", std::nullopt, good_file, kSecret},
      {"quoted token", std::nullopt, "github.com:\n  oauth_token: \"123\"\n", "123"},
      {"no file", std::nullopt, std::nullopt, std::nullopt},
      {"second document", std::nullopt, good_file + "---\nother: 1\n", std::nullopt},
      {"empty file", std::nullopt, "", std::nullopt},
      {"token written as a number", std::nullopt, "github.com:\n  oauth_token: 12345\n", std::nullopt},
      {"token written as a boolean", std::nullopt, "github.com:\n  oauth_token: true\n", std::nullopt},
      {"token as a list", std::nullopt, "github.com:\n  oauth_token: [a, b]\n", std::nullopt},
      {"token as a mapping", std::nullopt, "github.com:\n  oauth_token: {a: b}\n", std::nullopt},
      {"token null", std::nullopt, "github.com:\n  oauth_token:\n", std::nullopt},
      {"other host only", std::nullopt, "gitlab.com:\n  oauth_token: abc\n", std::nullopt},
      {"no oauth_token entry", std::nullopt, "github.com:\n  user: me\n", std::nullopt},
      {"top level is a list", std::nullopt, "- github.com\n", std::nullopt},
      {"syntax error", std::nullopt, "github.com: [\n", std::nullopt},
      {"not UTF-8", std::nullopt, "github.com:\n  oauth_token: ab\xff\n", std::nullopt},
  };
  // Each case gets a fresh tree, so a hosts file from one case never carries into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree t;
    const auto home = t.dir("home");
    if (c.hosts_file) t.file("home/.config/gh/hosts.yml", *c.hosts_file);
    EnvironmentVariables vars{{"HOME", home.string()}};
    if (c.variable) vars.emplace("GITHUB_TOKEN", *c.variable);
    const Init got = init(vars);
    ASSERT_TRUE(got.result.ok()) << got.result.error().text();
    EXPECT_EQ(got.result->github_token, c.want);
    // Every raised event is checked for any trace of the token, including the settings notices.
    for (const auto& e : got.events) EXPECT_EQ(e.text.find(kSecret), std::string::npos);
  }
}

// The hosts file's failures are dropped, but no text built on the way may hold
// any part of the token, whatever the reader complains about.
TEST(HostsFileToken, ErrorTextsNeverHoldTheToken) {
  // Each file puts the token next to something the reader rejects: bad escapes, trailing text
  // after a quoted string, unterminated flow collections, a second document, or a directive line.
  const std::string files[] = {
      std::string("github.com:\n  oauth_token: \"") + kSecret + "\\q\"\n",       // bad escape
      std::string("github.com:\n  oauth_token: \"") + kSecret + "\\uZZZZ\"\n",  // bad unicode escape
      std::string("github.com:\n  oauth_token: \"") + kSecret + "\"x\n",        // junk after the string
      std::string("github.com:\n  oauth_token: [") + kSecret + "\n",
      std::string("github.com:\n  oauth_token: ") + kSecret + "\n---\nx: 1\n",
      std::string("github.com:\n  oauth_token: {") + kSecret + ": 1}\n",
      std::string("%YAML ") + kSecret + "\n---\ngithub.com: 1\n",
  };
  for (const auto& content : files) {
    SCOPED_TRACE(content);
    TempTree t;
    t.file("home/.config/gh/hosts.yml", content);
    // The argument is the home directory; the reader looks for .config/gh/hosts.yml below it.
    const auto got = locator_detail::read_hosts_file_token(t / "home");
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().kind(), LocatorErrorKind::Other);
    const std::string& text = got.error().text();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    // The rejected escape digits sit inside the token's string, so the text must not quote them
    // either.
    EXPECT_EQ(text.find("ZZZZ"), std::string::npos) << text;
  }
}

// A missing file and a file that is not UTF-8 both count as Io, unlike syntax problems, which are
// Other.
TEST(HostsFileToken, MissingOrUnreadableFileIsAnIoError) {
  TempTree t;
  auto got = locator_detail::read_hosts_file_token(t / "home");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().kind(), LocatorErrorKind::Io);
  t.file("home/.config/gh/hosts.yml", "\xff");
  got = locator_detail::read_hosts_file_token(t / "home");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().kind(), LocatorErrorKind::Io);
}

}  // namespace
}  // namespace ornix
