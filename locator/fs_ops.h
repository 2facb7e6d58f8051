// The few file-system operations the locator needs, over POSIX calls, with
// failures turned into Io errors that name the path and the system's text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "locator/locator_error.h"

namespace ornix::locator_detail {

// The path as text, byte sequences that are not UTF-8 shown as U+FFFD.
std::string display_path(const std::filesystem::path& path);

// An Io error "<what> <path>: <system text for errnum>".
LocatorError io_error(std::string_view what, const std::filesystem::path& path, int errnum);

// Whether the path's metadata can be read, symbolic links followed. Any
// failure, a path with an embedded NUL byte included, counts as "no".
bool metadata_readable(const std::filesystem::path& path);

// Whether the path, symbolic links followed, is a directory.
bool is_directory(const std::filesystem::path& path);

// Creates the directory with every missing parent, permission bits 0777.
std::optional<LocatorError> create_dir_all(const std::filesystem::path& path);

// Creates an empty file, permission bits 0666, without following a symbolic
// link at the path and without touching an existing file. A regular file that
// appeared meanwhile is accepted; anything else in the way is an error.
std::optional<LocatorError> create_empty_file_exclusive(const std::filesystem::path& path);

// Reads the whole file; its content must be UTF-8.
LocatorResult<std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace ornix::locator_detail
