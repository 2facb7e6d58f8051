/*
 * Decodes bytes as UTF-8 with replacement, and chooses a demangler for symbol names. utf8_lossy
 * uses each lead byte to decide the sequence length and the allowed range of the second byte. The
 * demangle functions filter names by prefix, call libiberty, and take ownership of the allocated
 * result. demangle_for_language chooses among them by DWARF language code.
 */
#include "zkvm/host/server/exec/profiler/text.h"

#include <cstdlib>
#include <memory>

extern "C" {
#include <libiberty/demangle.h>
}

namespace ornix::profiler {

std::string utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t b = s[i];
    if (b < 0x80) {
      out.push_back(char(b));
      ++i;
      continue;
    }
    // Length of the sequence and the range allowed for its second byte.
    size_t len = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    // Lead bytes C0, C1 and F5–FF, and stray continuation bytes 80–BF, leave len at 0 and become
    // one replacement each.
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b == 0xE0) len = 3, lo = 0xA0;
    else if (b >= 0xE1 && b <= 0xEC) len = 3;
    else if (b == 0xED) len = 3, hi = 0x9F;
    else if (b >= 0xEE && b <= 0xEF) len = 3;
    else if (b == 0xF0) len = 4, lo = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) len = 4;
    else if (b == 0xF4) len = 4, hi = 0x8F;
    if (len == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // Consume the longest valid prefix; a broken sequence is replaced once.
    size_t k = 1;
    while (k < len && i + k < n) {
      const uint8_t c = s[i + k];
      // Only the second byte has a narrowed range. This rejects overlong forms after E0 and F0,
      // surrogates after ED, and values past U+10FFFF after F4.
      const uint8_t clo = k == 1 ? lo : 0x80, chi = k == 1 ? hi : 0xBF;
      if (c < clo || c > chi) break;
      ++k;
    }
    // For bytes E2 82 41, k reaches 2 and stops at 41. The two bytes become one U+FFFD, and i
    // moves past only those two, so 41 is then kept as 'A'.
    if (k == len) out.append(bytes.substr(i, len));
    else out += kReplacement;
    i += k;
  }
  return out;
}

namespace {

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

std::optional<std::string> take(char* demangled) {
  // The demangler returns a malloc'd buffer or null. The owner frees the buffer with free once it
  // has been copied into the string.
  std::unique_ptr<char, FreeDeleter> owner(demangled);
  if (!owner) return std::nullopt;
  return std::string(owner.get());
}

bool toolchain_scheme(std::string_view name) {
  return name.starts_with("_ZN") || name.starts_with("_R");
}

}  // namespace

std::optional<std::string> demangle_symbol_full(std::string_view name) {
  if (!toolchain_scheme(name)) return std::nullopt;
  // The string_view may not end in NUL, so a NUL-terminated copy is passed to the C function.
  return take(rust_demangle(std::string(name).c_str(), DMGL_VERBOSE));
}

std::optional<std::string> demangle_symbol_short(std::string_view name) {
  if (!toolchain_scheme(name)) return std::nullopt;
  return take(rust_demangle(std::string(name).c_str(), DMGL_NO_OPTS));
}

std::optional<std::string> demangle_cpp(std::string_view name) {
  if (!name.starts_with("_Z")) return std::nullopt;
  return take(cplus_demangle_v3(std::string(name).c_str(), DMGL_PARAMS | DMGL_ANSI));
}

bool is_cpp_language(uint16_t language) {
  return language == 0x04 || language == 0x19 || language == 0x1a || language == 0x21;
}

std::string demangle_for_language(std::string_view name, std::optional<uint16_t> language) {
  std::optional<std::string> out;
  // With no language, the toolchain demangler goes first. A "_ZN" name it refuses still reaches
  // the C++ demangler.
  if (!language) {
    out = demangle_symbol_short(name);
    if (!out) out = demangle_cpp(name);
  } else if (is_cpp_language(*language)) {
    out = demangle_cpp(name);
  } else if (*language == kLangGuestToolchain) {
    out = demangle_symbol_short(name);
  }
  return out ? std::move(*out) : std::string(name);
}

}  // namespace ornix::profiler
