// The access token for the code-hosting service as the GitHub CLI keeps it,
// in ".config/gh/hosts.yml" in the home directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "locator/locator_error.h"

namespace ornix::locator_detail {

// The host name that keys the token's entry in the hosts file.
inline constexpr std::string_view kCodeHostName = "github.com";

// The string under "oauth_token" in the entry of kCodeHostName. The file must
// hold exactly one YAML document. Errors: Io when the file cannot be read as
// UTF-8 text, Other "unexpected YAML" or the YAML reader's description of a
// syntax error. No error text ever holds any part of the file's content.
LocatorResult<std::string> read_hosts_file_token(const std::filesystem::path& home_dir);

}  // namespace ornix::locator_detail
