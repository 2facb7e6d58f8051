#include "common/semver.h"

#include <optional>

#include "common/debug_text.h"

namespace ornix {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A numeric identifier: "0" or a non-zero digit followed by digits, within 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// Dot-separated, non-empty identifiers; numeric ones of a pre-release must
// not have leading zeros.
bool valid_identifiers(std::string_view s, bool is_prerelease) {
  if (s.empty()) return false;
  size_t start = 0;
  while (true) {
    const size_t dot = s.find('.', start);
    const std::string_view id = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return false;
    bool numeric = true;
    for (char c : id) {
      if (!is_ident_char(c)) return false;
      numeric = numeric && is_digit(c);
    }
    if (is_prerelease && numeric && id.size() > 1 && id[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::string SemVer::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) out += "-" + pre;
  if (!build.empty()) out += "+" + build;
  return out;
}

Result<SemVer> SemVer::parse(std::string_view text) {
  const std::string_view whole = text;
  // The text often comes from another process (a server's version output or reply), so the
  // message shows it only in its safe, cut form.
  const auto invalid = [whole] {
    return Error("invalid semantic version " + printable_quoted(whole, kMaxPeerTextBytes));
  };
  SemVer v;
  // '+' cannot occur before the build metadata, and '-' cannot occur in the
  // version core, so the first of each marks where its part begins.
  const size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    if (!valid_identifiers(build, false)) return invalid();
    v.build = std::string(build);
    text = text.substr(0, plus);
  }
  const size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    const std::string_view pre = text.substr(dash + 1);
    if (!valid_identifiers(pre, true)) return invalid();
    v.pre = std::string(pre);
    text = text.substr(0, dash);
  }
  std::uint64_t* parts[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    const size_t dot = text.find('.');
    const bool last = i == 2;
    if (last != (dot == std::string_view::npos)) return invalid();
    const auto n = parse_number(text.substr(0, dot));
    if (!n) return invalid();
    *parts[i] = *n;
    text = last ? std::string_view() : text.substr(dot + 1);
  }
  return v;
}

}  // namespace ornix
