/*
 * Strict parser, printer and precedence order for semantic versions. parse moves a string_view
 * cursor through the three numbers, then an optional pre-release that ends at a '+', then optional
 * build metadata that runs to the end. One identifier checker validates both of those parts, and
 * any character left over is an error. Every error message quotes the whole input text.
 * compare_precedence orders versions by the numeric core, then by the pre-release identifiers one
 * at a time, and ignores build metadata.
 */
#include "binfmt/semver.h"

#include <algorithm>

namespace ornix {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), is_digit); }

Error version_error(std::string_view text, std::string_view reason) {
  return Error("invalid semantic version \"" + std::string(text) + "\": " + std::string(reason));
}

// Parses a number of the version core at the front of `rest`, advancing it.
Result<uint64_t> parse_number(std::string_view text, std::string_view& rest, std::string_view name) {
  // len counts the leading digits. A single "0" is accepted, but "01" is rejected.
  size_t len = 0;
  while (len < rest.size() && is_digit(rest[len])) ++len;
  if (len == 0) return version_error(text, "expected a digit in the " + std::string(name) + " number");
  if (len > 1 && rest[0] == '0')
    return version_error(text, "leading zero in the " + std::string(name) + " number");
  uint64_t v = 0;
  for (size_t i = 0; i < len; ++i) {
    const uint64_t d = static_cast<uint64_t>(rest[i] - '0');
    // This is v * 10 + d <= UINT64_MAX rewritten so it cannot overflow. "18446744073709551615" is
    // accepted because at its last digit v equals (UINT64_MAX - 5) / 10. Ending in 6 instead
    // fails, because (UINT64_MAX - 6) / 10 is one less.
    if (v > (UINT64_MAX - d) / 10)
      return version_error(text, "the " + std::string(name) + " number is too large");
    v = v * 10 + d;
  }
  rest.remove_prefix(len);
  return v;
}

// Checks dot-separated identifiers; `numeric_rule` rejects leading zeros in numeric ones.
Status check_identifiers(std::string_view text, bool numeric_rule, std::string_view what) {
  // parse calls this only after a '-' or a '+', so "1.2.3-" and "1.2.3+" are rejected here.
  if (text.empty()) return Error("empty " + std::string(what));
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    // id runs to the next dot or to the end. "a..b", a leading dot and a trailing dot each give an
    // empty id.
    std::string_view id = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return Error("empty identifier in the " + std::string(what));
    if (!std::all_of(id.begin(), id.end(), is_ident_char))
      return Error("invalid character in the " + std::string(what) + " identifier \"" + std::string(id) + "\"");
    // The leading-zero rule applies only to identifiers made of digits alone. "00" is rejected,
    // while "0" and "01a" pass.
    if (numeric_rule && id.size() > 1 && id[0] == '0' && all_digits(id))
      return Error("leading zero in the numeric " + std::string(what) + " identifier \"" + std::string(id) + "\"");
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
}

// Returns -1, 0 or 1. Two digit strings of equal length compare the same way as text and as
// numbers. "10" against "9" is decided by length and gives 1.
int compare_identifier(std::string_view a, std::string_view b) {
  const bool an = all_digits(a), bn = all_digits(b);
  if (an && bn) {
    // No leading zeros, so the longer number is the larger one.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (an != bn) return an ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
  // Alphanumeric identifiers compare by ASCII byte order, so "B" ranks below "a".
  const int c = a.compare(b);
  return c < 0 ? -1 : (c == 0 ? 0 : 1);
}

}  // namespace

Status check_pre_release(std::string_view text) { return check_identifiers(text, true, "pre-release"); }

Status check_build_metadata(std::string_view text) { return check_identifiers(text, false, "build metadata"); }

Result<SemVer> SemVer::parse(std::string_view text) {
  std::string_view rest = text;
  SemVer v;
  ORNIX_ASSIGN_OR_RETURN(v.major, parse_number(text, rest, "major"));
  if (rest.empty() || rest[0] != '.') return version_error(text, "expected \".\" after the major number");
  rest.remove_prefix(1);
  ORNIX_ASSIGN_OR_RETURN(v.minor, parse_number(text, rest, "minor"));
  if (rest.empty() || rest[0] != '.') return version_error(text, "expected \".\" after the minor number");
  rest.remove_prefix(1);
  ORNIX_ASSIGN_OR_RETURN(v.patch, parse_number(text, rest, "patch"));
  if (!rest.empty() && rest[0] == '-') {
    rest.remove_prefix(1);
    // With no '+', substr with npos takes the rest of the text as the pre-release.
    const size_t plus = rest.find('+');
    std::string_view pre = rest.substr(0, plus);
    if (auto s = check_pre_release(pre); !s.ok()) return version_error(text, s.error().message());
    v.pre = std::string(pre);
    rest.remove_prefix(pre.size());
  }
  if (!rest.empty() && rest[0] == '+') {
    rest.remove_prefix(1);
    if (auto s = check_build_metadata(rest); !s.ok()) return version_error(text, s.error().message());
    // Build metadata takes everything after the first '+'. A second '+' fails the identifier
    // check, since '+' is not an identifier character.
    v.build = std::string(rest);
    rest = {};
  }
  // Reached for text such as "1.2.3x" or "1.2.3 ".
  if (!rest.empty()) return version_error(text, "unexpected character after the patch number");
  return v;
}

std::string SemVer::to_string() const {
  // parse rejects leading zeros and keeps pre and build exactly as written, so this reproduces any
  // text that parse accepted.
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

// Build metadata plays no part, so 1.0.0+a and 1.0.0+b compare as 0 even though operator== finds
// them different.
int compare_precedence(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A version without a pre-release ranks above any pre-release of the same core.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
  std::string_view x = a.pre, y = b.pre;
  while (true) {
    const size_t dx = x.find('.'), dy = y.find('.');
    const int c = compare_identifier(x.substr(0, dx), y.substr(0, dy));
    if (c != 0) return c;
    const bool ex = dx == std::string_view::npos, ey = dy == std::string_view::npos;
    // For example, "alpha" against "alpha.1": the first identifiers match, x runs out first, and
    // the result is -1.
    if (ex || ey) return ex == ey ? 0 : (ex ? -1 : 1);  // the shorter list ranks lower
    x.remove_prefix(dx + 1);
    y.remove_prefix(dy + 1);
  }
}

}  // namespace ornix
