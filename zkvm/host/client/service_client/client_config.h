// The client's settings from the process environment: VANTOR_API_URL, VANTOR_API_KEY and
// VANTOR_TIMEOUT_MS. A value that is not valid UTF-8 counts as unset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zkvm/host/client/service_client/sdk_err.h"

namespace ornix {

inline constexpr uint64_t kDefaultTimeoutMs = 30000;

struct ClientConfig {
  std::string base_address;  // VANTOR_API_URL with one trailing "/" removed
  std::string api_key;       // secret: sent as "x-api-key", shown nowhere
  std::optional<uint64_t> timeout_ms;
};

// Address first, then key, then the key's header check, then the time-out.
SdkResult<ClientConfig> client_config_from_environment();

// The address without one trailing "/".
std::string base_address_of(std::string_view url);
// Tab, or bytes 0x20..0xFF except 0x7F.
bool is_valid_header_value(std::string_view value);
// VANTOR_TIMEOUT_MS: unset (null) → 30000; exactly "none" → no time-out; "+"? digits fitting
// in 64 bits → that many ms; anything else → 30000.
std::optional<uint64_t> timeout_from_setting(const char* value);

}  // namespace ornix
