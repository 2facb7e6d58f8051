// UTF-8 checks for the byte strings the operating system hands the locator
// (environment values, file names, file contents).
#pragma once

#include <string>
#include <string_view>

namespace ornix::locator_detail {

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal ill-formed subsequence replaced by
// one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace ornix::locator_detail
