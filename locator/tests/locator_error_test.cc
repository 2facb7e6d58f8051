/*
 * Checks that each LocatorError factory records its kind and keeps its payload unchanged. Also
 * checks that raise_locator_event passes notices to a handler by value and in order, while an
 * empty handler, or an environment without one, drops them. Events are compared by kind and text.
 */
#include "locator/locator_error.h"

#include <gtest/gtest.h>

#include <vector>

#include "locator/environment.h"
#include "locator/locator_event.h"

namespace ornix {
namespace {

// The prerelease and build parts must survive as well, so the stored version is compared whole
// with the one requested.
TEST(LocatorError, VersionNotFoundHoldsTheVersionExactlyAsAsked) {
  const SemVer wanted{3, 0, 6, "rc.1", "build.7"};
  const LocatorError err = LocatorError::version_not_found(wanted);
  EXPECT_EQ(err.kind(), LocatorErrorKind::VersionNotFound);
  EXPECT_EQ(err.version(), wanted);
}

TEST(LocatorError, TextKindsOwnTheirText) {
  struct Case {
    LocatorError err;
    LocatorErrorKind kind;
    const char* text;
  };
  // Each text-carrying kind returns exactly the string it was built from, with nothing added.
  const Case cases[] = {
      {LocatorError::invalid_version("Invalid C++ version number"), LocatorErrorKind::InvalidVersion,
       "Invalid C++ version number"},
      {LocatorError::io("cannot list directory /x: Not a directory"), LocatorErrorKind::Io,
       "cannot list directory /x: Not a directory"},
      {LocatorError::environment("Could not determine home directory"), LocatorErrorKind::Environment,
       "Could not determine home directory"},
      {LocatorError::other("unexpected YAML"), LocatorErrorKind::Other, "unexpected YAML"},
      {LocatorError::unknown_platform("unknown architecture aarch64 for Linux"), LocatorErrorKind::UnknownPlatform,
       "unknown architecture aarch64 for Linux"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.err.kind(), c.kind);
    EXPECT_EQ(c.err.text(), c.text);
  }
}

TEST(LocatorEvent, HandlerReceivesNoticesByValueAndAbsentHandlerDropsThem) {
  std::vector<LocatorEvent> seen;
  const LocatorEventHandler collect = [&](LocatorEvent e) { seen.push_back(std::move(e)); };
  raise_locator_event(collect, LocatorEvent::info("Loading settings from /h/.ornix/settings.toml"));
  raise_locator_event(collect, LocatorEvent::warning("! Warning: settings.toml: unknown table `x`"));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], LocatorEvent::info("Loading settings from /h/.ornix/settings.toml"));
  EXPECT_EQ(seen[1].kind, LocatorEventKind::Warning);
  EXPECT_EQ(seen[1].text, "! Warning: settings.toml: unknown table `x`");

  // No handler: the notice is released unseen and the caller goes on.
  raise_locator_event(LocatorEventHandler(), LocatorEvent::info("dropped"));
  // A default LocatorEnvironment has no event handler, so raising through it must drop the notice
  // and return normally.
  LocatorEnvironment env;
  raise_locator_event(env, LocatorEvent::warning("! Warning: dropped"));
  EXPECT_EQ(seen.size(), 2u);
}

// discard_locator_event ignores each notice, so raising through it leaves the checked fields of
// the environment as they were.
TEST(LocatorEvent, DiscardHandlerLeavesTheEnvironmentUnchanged) {
  LocatorEnvironment env;
  env.base_dir = "/h/.ornix";
  env.event_handler = discard_locator_event;
  raise_locator_event(env, LocatorEvent::info("Initialized environment at /h/.ornix"));
  raise_locator_event(env, LocatorEvent::warning("! Warning: settings.toml: unknown table `x`"));
  EXPECT_EQ(env.base_dir, "/h/.ornix");
  EXPECT_TRUE(env.settings.default_versions.empty());
  EXPECT_TRUE(env.settings.unknown_tables.empty());
}

}  // namespace
}  // namespace ornix
