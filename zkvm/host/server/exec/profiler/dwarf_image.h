// The guest's DWARF sections, copied out of its ELF (decompressed), and the DWARF reader's
// handle over them. The inline frame build and the address-to-line context share one image.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/error.h"

typedef struct Dwarf Dwarf;
typedef struct Elf Elf;

namespace ornix::profiler {

class ElfImage;

enum class DebugSection : size_t {
  Abbrev, Addr, Aranges, Info, Line, LineStr, Str, StrOffsets, Types, Loc, Loclists, Ranges,
  Rnglists, Count,
};
inline constexpr size_t kDebugSectionCount = size_t(DebugSection::Count);
// The standard section names, in the order of DebugSection.
extern const std::array<std::string_view, kDebugSectionCount> kDebugSectionNames;

struct DebugSections {
  bool little_endian = true;
  bool is_64 = false;
  uint16_t machine = 0;
  std::array<std::vector<uint8_t>, kDebugSectionCount> data;

  const std::vector<uint8_t>& operator[](DebugSection s) const { return data[size_t(s)]; }
};

// Copies the DWARF sections out of the ELF; a missing or unreadable section is empty.
DebugSections load_debug_sections(const ElfImage& elf);

class DwarfImage {
 public:
  // Opens the DWARF reader over the sections. Without ".debug_info" and ".debug_line" the
  // image has no reader (dwarf() is null); a reader that refuses the sections is an error.
  static Result<std::shared_ptr<const DwarfImage>> open(DebugSections sections);
  ~DwarfImage();
  DwarfImage(const DwarfImage&) = delete;
  DwarfImage& operator=(const DwarfImage&) = delete;

  // The reader, or null when there is no debugging information. The reader keeps caches of
  // its own, so even a const image hands out a mutable handle; it is used from one thread.
  Dwarf* dwarf() const { return dwarf_; }
  const DebugSections& sections() const { return sections_; }
  const std::vector<uint8_t>& section(DebugSection s) const { return sections_[s]; }

 private:
  DwarfImage() = default;

  DebugSections sections_;
  std::vector<char> elf_bytes_;  // a section-only ELF holding the sections, for the reader
  Elf* elf_ = nullptr;
  Dwarf* dwarf_ = nullptr;
};

}  // namespace ornix::profiler
