// The host's side of the kernel boundary: an entry point returns null or an allocated text;
// the caller turns the text into its error value and releases it.
#pragma once

#include "common/error.h"

namespace ornix::rv32im {

// Success for null; else an error with a copy of the text ("Invalid error msg pointer" when
// it is not valid UTF-8). The text is released with free in both cases.
Status kernel_status(char* text);

}  // namespace ornix::rv32im
