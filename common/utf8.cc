#include "common/utf8.h"

#include <cstdlib>

namespace ornix {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at `i`, or 0 when ill-formed; `*bad_len` then
// holds the length of the maximal ill-formed prefix (at least 1), which one U+FFFD replaces.
size_t sequence_length(std::span<const uint8_t> s, size_t i, size_t* bad_len) {
  const uint8_t b0 = s[i];
  *bad_len = 1;
  if (b0 < 0x80) return 1;
  size_t need;
  uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  for (size_t k = 1; k < need; ++k) {
    if (i + k >= s.size()) return 0;
    const uint8_t b = s[i + k];
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
    *bad_len = k + 1;
  }
  return need;
}

std::span<const uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

bool is_valid_utf8(std::span<const uint8_t> bytes) {
  size_t bad;
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = sequence_length(bytes, i, &bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view text) {
  const std::span<const uint8_t> bytes = as_bytes(text);
  std::string out;
  out.reserve(text.size());
  size_t bad;
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = sequence_length(bytes, i, &bad);
    if (n == 0) {
      out += kReplacement;
      i += bad;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::optional<std::string> utf8_env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || !is_valid_utf8(std::string_view(v))) return std::nullopt;
  return std::string(v);
}

}  // namespace ornix
