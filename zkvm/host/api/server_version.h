// Which server versions may serve this client, and the check of an executable's version.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/semver.h"

namespace ornix {

// The client's own version: the server lookup, the version check and the hello use it.
inline constexpr std::string_view kClientVersion = "3.0.6";
SemVer client_version();

// Without a client pre-release: equal major and minor. With one: all five parts equal.
bool is_compatible_version(const SemVer& client, const SemVer& server);

// The version a "--version" output reports: the text after the last space of the last line,
// which must end with the output's one final line feed; else "failed to parse server version
// number", or the version parser's error.
Result<SemVer> server_version_from_output(std::string_view output);

// A server's version as messages show it: a pre-release or build text may be long, so it is cut
// like every other text a server sends.
std::string server_version_text(const SemVer& server);

// The message for a server the client cannot use.
std::string incompatible_version_message(const SemVer& client, const SemVer& server);

// The "--version" run must end within this running time (time this process was stopped does
// not count) and write at most this much: a version line is short, and a server that hangs or
// never stops writing must not hold up the client.
inline constexpr std::chrono::seconds kVersionQueryTimeout{5};
inline constexpr size_t kMaxVersionOutputBytes = 64 * 1024;

// Runs the executable with "--version" and checks what it reports.
Status check_server_version(const std::string& path);

// The bytes of a path as text; "Path must be UTF-8" otherwise.
Result<std::string> path_to_utf8_string(std::string path);

}  // namespace ornix
