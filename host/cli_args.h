// The command line's modes, read from the process arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ornix {

// Prove N pattern bytes under the label "<N>b".
struct PatternMode {
  uint64_t count = 27;
};
struct ProveFileMode {
  std::string input_path;
  std::string receipt_path;
};
struct VerifyFileMode {
  std::string receipt_path;
  std::string expected_hex;
};
using HostMode = std::variant<PatternMode, ProveFileMode, VerifyFileMode>;

inline constexpr std::string_view kProveFileUsage = "prove-file <input> <receipt_out>";
inline constexpr std::string_view kVerifyFileUsage = "verify-file <receipt> <expected_hex>";

// An unsigned decimal of at most 64 bits: an optional "+", then one or more digits and
// nothing else. Anything else (empty, "-5", "5x", above 2^64 - 1) is no number.
std::optional<uint64_t> parse_pattern_count(std::string_view text);

// The mode of the arguments (args[0] is the program name). A missing argument of
// "prove-file" or "verify-file", or an argument the mode reads that is not UTF-8, is a fatal
// stop.
HostMode parse_host_mode(const std::vector<std::string_view>& args);

}  // namespace ornix
