// Writing the profile file: the bytes go to a new file beside the target, which is then
// renamed over it, so a failed write leaves any earlier file untouched and no partial one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/error.h"

namespace ornix::profiler {

// Replaces the file at `path` with `bytes`. A new file gets permission bits 0666 less the
// umask. Fails with the operating system's error text; creates no directories.
Status write_file_replacing(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace ornix::profiler
