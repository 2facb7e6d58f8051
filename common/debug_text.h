// The debug form of a text as error messages show it.
#pragma once

#include <string>
#include <string_view>

namespace ornix {

// The text in double quotes, with quotes, backslashes and control characters escaped.
std::string debug_quoted(std::string_view text);

}  // namespace ornix
