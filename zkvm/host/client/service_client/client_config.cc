/*
 * Reads the service client's settings from the environment. Address and key are required, in that
 * order, and a missing one is reported first. The time-out never fails: anything it cannot use
 * falls back to the default.
 */
#include "zkvm/host/client/service_client/client_config.h"

#include <cstdlib>

#include "common/utf8.h"
#include "zkvm/host/client/service_client/decimal_u64.h"

namespace ornix {

std::string base_address_of(std::string_view url) {
  // Only one slash is removed: "api//" becomes "api/".
  if (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

bool is_valid_header_value(std::string_view value) {
  for (char ch : value) {
    const auto b = static_cast<unsigned char>(ch);
    // Tab is the only control byte accepted. Bytes 0x80 and above pass, so UTF-8 text outside
    // ASCII is allowed.
    if (b != 0x09 && (b < 0x20 || b == 0x7F)) return false;
  }
  return true;
}

std::optional<uint64_t> timeout_from_setting(const char* value) {
  if (value == nullptr) return kDefaultTimeoutMs;
  const std::string_view text(value);
  if (!is_valid_utf8(text)) return kDefaultTimeoutMs;
  // "none" must match exactly; "None" or " none" fall through to the number parse and then to the
  // default.
  if (text == "none") return std::nullopt;
  auto ms = parse_u64_decimal(text);
  // Unlike the poll interval setting, a bad value is not an error here; it silently becomes 30000.
  return ms ? *ms : kDefaultTimeoutMs;
}

SdkResult<ClientConfig> client_config_from_environment() {
  ClientConfig config;
  std::optional<std::string> url = utf8_env("VANTOR_API_URL");
  if (!url) return SdkErr::missing_api_url();
  config.base_address = base_address_of(*url);
  std::optional<std::string> key = utf8_env("VANTOR_API_KEY");
  if (!key) return SdkErr::missing_api_key();
  // The cause names the fault, never the value.
  if (!is_valid_header_value(*key)) return SdkErr::header("failed to parse header value");
  config.api_key = std::move(*key);
  config.timeout_ms = timeout_from_setting(std::getenv("VANTOR_TIMEOUT_MS"));
  return config;
}

}  // namespace ornix
