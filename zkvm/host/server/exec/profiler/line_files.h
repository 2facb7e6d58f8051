// The file and directory tables of a unit's line program header, and the source paths that
// they give: the unit's compilation directory, then the file's directory, then its name, each
// pushed onto the path (an absolute text replaces what came before).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace ornix::profiler {

class DwarfImage;

struct LineFileEntry {
  std::string name;  // raw bytes
  uint64_t directory_index = 0;
};

struct LineFileTable {
  uint16_t version = 0;
  std::vector<std::string> directories;  // raw bytes, header order
  std::vector<LineFileEntry> files;      // header order
  // Below version 5, file index 0: the unit's primary source file (its DW_AT_name).
  std::optional<LineFileEntry> primary;
};

// What the header's string forms need of the unit.
struct LineUnitStrings {
  std::optional<std::string> unit_name;  // DW_AT_name of the unit's root entry, raw bytes
  uint64_t str_offsets_base = 0;         // DW_AT_str_offsets_base, for the strx forms
};

// Reads the header of the line program at `offset` in ".debug_line".
Result<LineFileTable> read_line_files(const DwarfImage& image, uint64_t offset, const LineUnitStrings& unit);

// Appends `text` to `path`: an absolute text replaces the path; any other is added after a
// "/" unless the path is empty or already ends in one.
void push_path(std::string& path, std::string_view text);

// The source path of file index `index`, as UTF-8 text with invalid bytes replaced.
Result<std::string> line_file_path(const LineFileTable& table, const std::optional<std::string>& comp_dir,
                                   uint64_t index);

}  // namespace ornix::profiler
