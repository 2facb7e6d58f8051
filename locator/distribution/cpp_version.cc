#include "locator/distribution/cpp_version.h"

#include <cstdint>
#include <optional>

namespace ornix {
namespace {

std::optional<std::uint64_t> parse_piece(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying: v*10+d fits only when v <= (UINT64_MAX - d) / 10. With v =
    // 1844674407370955161 and d = 6 the bound is 1844674407370955160, so the digit is rejected.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

// Splits the tag on dots into at most three pieces, then reads each piece with parse_piece into
// major, minor and patch.
LocatorResult<SemVer> parse_cpp_version_tag(std::string_view tag) {
  std::string_view pieces[3];
  size_t count = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = tag.find('.', start);
    if (count == 3) return LocatorError::invalid_version("Invalid C++ version tag format");
    pieces[count++] = tag.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count != 3) return LocatorError::invalid_version("Invalid C++ version tag format");
  SemVer v;
  std::uint64_t* parts[3] = {&v.major, &v.minor, &v.patch};
  for (size_t i = 0; i < 3; ++i) {
    const auto n = parse_piece(pieces[i]);
    if (!n) return LocatorError::invalid_version("Invalid C++ version number");
    *parts[i] = *n;
  }
  return v;
}

}  // namespace ornix
