// Text helpers of the profiler: lossy UTF-8 decoding and symbol demangling.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ornix::profiler {

// The bytes as UTF-8 text, each maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The guest toolchain's symbol demangler, for names beginning "_ZN" (legacy scheme) or
// "_R". The full rendering keeps the legacy hash component and the disambiguators; the short
// one drops them. Nothing when the name is not in either scheme.
std::optional<std::string> demangle_symbol_full(std::string_view name);
std::optional<std::string> demangle_symbol_short(std::string_view name);
// Itanium C++ ABI demangling; nothing when the name is not a mangled C++ name.
std::optional<std::string> demangle_cpp(std::string_view name);

// DWARF source-language codes that choose a demangler.
inline constexpr uint16_t kLangGuestToolchain = 0x1c;
bool is_cpp_language(uint16_t language);

// Demangles a debugging-information name by the source language of its unit: C++ codes with
// the C++ demangler, the guest toolchain's code with its short rendering, other codes not at
// all; with no language, the toolchain demangler first, then C++. A name that the chosen
// demangler refuses stays unchanged.
std::string demangle_for_language(std::string_view name, std::optional<uint16_t> language);

}  // namespace ornix::profiler
