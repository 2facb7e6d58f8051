/*
 * Picks the mode from the first argument after the program name, with the pattern mode as default.
 * read_arg stops the process when an argument it is asked for isn't UTF-8, so only the arguments
 * the chosen mode reads are checked.
 */
#include "host/cli_args.h"

#include "common/utf8.h"
#include "common/fatal.h"

namespace ornix {

namespace {

std::string_view read_arg(const std::vector<std::string_view>& args, size_t i) {
  if (!is_valid_utf8(args[i])) fatal("argument " + std::to_string(i) + " is not valid UTF-8");
  return args[i];
}

}  // namespace

std::optional<uint64_t> parse_pattern_count(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Checks before multiplying. With digit 6, the limit is (18446744073709551615 - 6) / 10 =
    // 1844674407370955160, so value 1844674407370955161 is refused because it would reach 2^64.
    // With digit 5 the same value passes and gives 2^64 - 1.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

HostMode parse_host_mode(const std::vector<std::string_view>& args) {
  if (!args.empty()) read_arg(args, 0);
  if (args.size() < 2) return PatternMode{};
  const std::string_view first = read_arg(args, 1);
  if (first == "prove-file") {
    if (args.size() < 4) fatal(kProveFileUsage);
    return ProveFileMode{std::string(read_arg(args, 2)), std::string(read_arg(args, 3))};
  }
  if (first == "verify-file") {
    if (args.size() < 4) fatal(kVerifyFileUsage);
    return VerifyFileMode{std::string(read_arg(args, 2)), std::string(read_arg(args, 3))};
  }
  // An unknown word or a number that fails to parse falls back to 27 bytes.
  return PatternMode{parse_pattern_count(first).value_or(27)};
}

}  // namespace ornix
