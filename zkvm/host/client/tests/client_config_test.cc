// The client's settings from the environment and the error texts of SdkErr.
#include <gtest/gtest.h>

#include "zkvm/host/client/prove/vantor/vantor_prover.h"
#include "zkvm/host/client/service_client/client_config.h"
#include "zkvm/host/client/tests/scoped_env.h"

namespace ornix {
namespace {

using vantor_fake::EnvSetting;
using vantor_fake::ScopedEnv;

// A named nullopt, so that an EnvSetting entry reads as unset, which makes ScopedEnv remove the
// variable.
const std::nullopt_t unset = std::nullopt;

TEST(VantorConfig, FromEnvironment) {
  struct Case {
    const char* name;
    std::vector<EnvSetting> env;
    // nullopt means the case expects success; a value holds the whole text of
    // to_error().to_string().
    std::optional<std::string> error;  // the error's full text, or success
    std::string base = "";
    // The default holds because the loop always unsets VANTOR_TIMEOUT_MS before reading the
    // settings.
    std::optional<uint64_t> timeout_ms = kDefaultTimeoutMs;
  };
  const Case cases[] = {
      {"nothing-set-names-the-address-first", {{"VANTOR_API_URL", unset}, {"VANTOR_API_KEY", unset}},
       "missing VANTOR_API_URL env var"},
      {"key-missing", {{"VANTOR_API_URL", "http://h"}, {"VANTOR_API_KEY", unset}}, "missing VANTOR_API_KEY env var"},
      {"address-not-utf8", {{"VANTOR_API_URL", "http://\xff"}, {"VANTOR_API_KEY", "k"}},
       "missing VANTOR_API_URL env var"},
      {"key-not-utf8", {{"VANTOR_API_URL", "http://h"}, {"VANTOR_API_KEY", "k\xff"}}, "missing VANTOR_API_KEY env var"},
      {"key-with-line-feed", {{"VANTOR_API_URL", "http://h"}, {"VANTOR_API_KEY", "k\nx"}},
       "HTTP header failed to construct: failed to parse header value"},
      {"key-with-delete", {{"VANTOR_API_URL", "http://h"}, {"VANTOR_API_KEY", "k\x7f"}},
       "HTTP header failed to construct: failed to parse header value"},
      {"key-above-ascii-and-tab", {{"VANTOR_API_URL", "http://h"}, {"VANTOR_API_KEY", "k\xc3\xa9\tz"}}, {}, "http://h"},
      {"empty-key", {{"VANTOR_API_URL", "http://h/"}, {"VANTOR_API_KEY", ""}}, {}, "http://h"},
      {"empty-address-accepted", {{"VANTOR_API_URL", ""}, {"VANTOR_API_KEY", "k"}}, {}, ""},
      {"two-slashes-keep-one", {{"VANTOR_API_URL", "http://h//"}, {"VANTOR_API_KEY", "k"}}, {}, "http://h/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<EnvSetting> env = c.env;
    // The timeout is appended unset so that a value in the test process's own environment cannot
    // change timeout_ms; ScopedEnv restores it when `scoped` goes out of scope at the end of each
    // iteration.
    env.push_back({"VANTOR_TIMEOUT_MS", unset});
    ScopedEnv scoped(env);
    auto config = client_config_from_environment();
    if (c.error) {
      ASSERT_FALSE(config.ok());
      // The full text is compared, so for a header error the payload after ": " must match as
      // well.
      EXPECT_EQ(config.error().to_error().to_string(), *c.error);
      continue;
    }
    ASSERT_TRUE(config.ok()) << config.error().display();
    EXPECT_EQ(config->base_address, c.base);
    EXPECT_EQ(config->timeout_ms, c.timeout_ms);
  }
}

// An unset value gives 30000, and a leading '+' is allowed. Only the lower-case word "none" gives
// nullopt. Every other unparsable value falls back to 30000 rather than failing: a minus sign,
// spaces, an empty string, a lone '+', non-UTF-8 bytes, or "18446744073709551616", which is
// UINT64_MAX plus one and so overflows.
TEST(VantorConfig, TimeoutSetting) {
  struct Case {
    const char* value;  // null: unset
    std::optional<uint64_t> ms;
  };
  const Case cases[] = {
      {nullptr, 30000},
      {"+1500", 1500},
      {"1500", 1500},
      {"0", 0},
      {"none", std::nullopt},
      {"NONE", 30000},
      {"None", 30000},
      {"-5", 30000},
      {" 100", 30000},
      {"100 ", 30000},
      {"", 30000},
      {"+", 30000},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", 30000},
      {"\xff", 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(timeout_from_setting(c.value), c.ms);
  }
}

// The same digits and '+' are accepted as for the timeout, with 1000 when unset, but a bad value
// here is an error prefixed "invalid vantor poll interval: " instead of a fallback.
TEST(VantorConfig, PollIntervalSetting) {
  struct Case {
    const char* value;
    std::optional<uint64_t> ms;
    std::string error = "";
  };
  const Case cases[] = {
      {nullptr, 1000},
      {"0", 0},
      {"+7", 7},
      {"18446744073709551615", UINT64_MAX},
      {"", {}, "invalid vantor poll interval: cannot parse integer from empty string"},
      {"fast", {}, "invalid vantor poll interval: invalid digit found in string"},
      {"-1", {}, "invalid vantor poll interval: invalid digit found in string"},
      {"18446744073709551616", {}, "invalid vantor poll interval: number too large to fit in target type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    auto ms = poll_interval_from_setting(c.value);
    // An empty `ms` marks a case that must fail with `error`.
    if (c.ms) {
      ASSERT_TRUE(ms.ok()) << ms.error().to_string();
      EXPECT_EQ(*ms, *c.ms);
    } else {
      ASSERT_FALSE(ms.ok());
      EXPECT_EQ(ms.error().to_string(), c.error);
    }
  }
}

// Each SdkErr has three renderings: display, debug_string and to_error().to_string(). The HTTP
// status appears only for an empty body or a redirect such as 302; a 404 with body "abc" shows no
// status. For HttpErr and HttpHeaderErr, display leaves the payload out and the full text appends
// it after ": ". MissingApiKey, MissingApiUrl and ReceiptNotFound debug as a bare name, while
// InternalServerErr quotes its payload even when it is empty.
TEST(VantorConfig, SdkErrTexts) {
  struct Case {
    SdkErr err;
    std::string display, debug, full;
  };
  const Case cases[] = {
      {SdkErr::internal_server("abc"), "server error `abc`", "InternalServerErr(\"abc\")", "server error `abc`"},
      {SdkErr::internal_server("abc", 404), "server error `abc`", "InternalServerErr(\"abc\")", "server error `abc`"},
      // An empty body or a redirect (never followed) names the status code.
      {SdkErr::internal_server("", 500), "server error `` (HTTP status 500)", "InternalServerErr(\"\")",
       "server error `` (HTTP status 500)"},
      {SdkErr::internal_server("Found", 302), "server error `Found` (HTTP status 302)", "InternalServerErr(\"Found\")",
       "server error `Found` (HTTP status 302)"},
      {SdkErr::http("Couldn't connect"), "HTTP error from libcurl", "HttpErr(\"Couldn't connect\")",
       "HTTP error from libcurl: Couldn't connect"},
      {SdkErr::header("bad"), "HTTP header failed to construct", "HttpHeaderErr(\"bad\")",
       "HTTP header failed to construct: bad"},
      {SdkErr::missing_api_key(), "missing VANTOR_API_KEY env var", "MissingApiKey", "missing VANTOR_API_KEY env var"},
      {SdkErr::missing_api_url(), "missing VANTOR_API_URL env var", "MissingApiUrl", "missing VANTOR_API_URL env var"},
      {SdkErr{SdkErr::Kind::FileNotFound, "No such file"}, "failed to find file on disk: No such file",
       "FileNotFound(\"No such file\")", "failed to find file on disk: No such file: No such file"},
      {SdkErr{SdkErr::Kind::ReceiptNotFound, ""}, "Receipt not found", "ReceiptNotFound", "Receipt not found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.err.display(), c.display);
    EXPECT_EQ(c.err.debug_string(), c.debug);
    EXPECT_EQ(c.err.to_error().to_string(), c.full);
  }
}

}  // namespace
}  // namespace ornix
