// Warning lines on standard error, written after standard output is flushed so the two
// streams keep their order when captured together.
#pragma once

#include <string_view>

namespace ornix {

void warning_line(std::string_view line);

}  // namespace ornix
