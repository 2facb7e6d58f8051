/*
 * Decides whether a server binary matches this client. check_server_version runs it with
 * --version, requires UTF-8 output, takes the version from the last word of the last line and
 * compares it with the client's version. A mismatch yields a message of remedies built from both
 * versions. connect reuses is_compatible_version and server_version_text for the hello reply.
 */
#include "zkvm/host/api/server_version.h"

#include "common/debug_text.h"
#include "common/utf8.h"
#include "zkvm/host/api/child_process.h"
#include "zkvm/host/api/io_error.h"

namespace ornix {

SemVer client_version() { return *SemVer::parse(kClientVersion); }

bool is_compatible_version(const SemVer& client, const SemVer& server) {
  // A release client accepts any server of its major.minor (1.2.0 with 1.2.7); a pre-release
  // client needs a version equal under SemVer's ==.
  if (client.pre.empty()) return client.major == server.major && client.minor == server.minor;
  return client == server;
}

// The language of the pattern ".* (.*)\n$" where "." is any character but a line feed and "$"
// the very end: the last line, ended by the final line feed, holds a space, and the group is
// what follows the last space of that line.
Result<SemVer> server_version_from_output(std::string_view output) {
  if (output.empty() || output.back() != '\n') return Error("failed to parse server version number");
  const std::string_view body = output.substr(0, output.size() - 1);
  // Example: "a\nserver 1.2.3\n" drops the final line feed, starts after the earlier one, takes
  // "server 1.2.3" and parses "1.2.3" after its last space. Output without a trailing line feed,
  // or a last line without a space, is an error.
  const size_t line_start = body.rfind('\n') == std::string_view::npos ? 0 : body.rfind('\n') + 1;
  const std::string_view line = body.substr(line_start);
  const size_t space = line.rfind(' ');
  if (space == std::string_view::npos) return Error("failed to parse server version number");
  return SemVer::parse(line.substr(space + 1));
}

std::string server_version_text(const SemVer& server) {
  return printable_text(server.to_string(), kMaxPeerTextBytes);
}

std::string incompatible_version_message(const SemVer& client, const SemVer& server) {
  std::string first;
  if (client.pre.empty()) {
    first = "1. Install oxvm server version " + std::to_string(client.major) + "." + std::to_string(client.minor) + "\n";
  } else {
    first = "1. Your ornix dependencies are using a pre-released version " + client.to_string() + ".\n" +
            "   If you run code from the ornix source tree, either check out its release branch for\n" +
            "   version " + std::to_string(server.major) + "." + std::to_string(server.minor) +
            " (git checkout release-" + std::to_string(server.major) + "." + std::to_string(server.minor) + "),\n" +
            "   or build the oxvm server from that source tree (see README.md, \"Set-up\").\n";
  }
  return "The installed oxvm server is not compatible with the ornix-zkvm library of this host.\n"
         "Do one of the following to fix this issue:\n\n" +
         first + "2. Change the ornix-zkvm and ornix-build dependencies in your project to " +
         std::to_string(server.major) + "." + std::to_string(server.minor) + "\n\n" +
         "ornix-zkvm version: " + client.to_string() + "\n" + "oxvm server version: " + server_version_text(server);
}

Status check_server_version(const std::string& path) {
  const SemVer client = client_version();
  ORNIX_ASSIGN_OR_RETURN(std::string output,
                         run_capturing_stdout(path, "--version", kVersionQueryTimeout, kMaxVersionOutputBytes));
  // The UTF-8 check runs before parsing, so output that is not valid UTF-8 fails with its own
  // message rather than a parse error.
  if (!is_valid_utf8(std::string_view(output))) return Error("server version output is not valid UTF-8");
  ORNIX_ASSIGN_OR_RETURN(SemVer server, server_version_from_output(output));
  if (!is_compatible_version(client, server)) return error_from_string(incompatible_version_message(client, server));
  return {};
}

// Returns the path unchanged when it is valid UTF-8; prove applies this to path assets before
// sending them.
Result<std::string> path_to_utf8_string(std::string path) {
  if (!is_valid_utf8(std::string_view(path))) return Error("Path must be UTF-8");
  return path;
}

}  // namespace ornix
