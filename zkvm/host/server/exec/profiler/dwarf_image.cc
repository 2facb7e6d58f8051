/*
 * Gives the DWARF reader an in-memory view of a guest's debugging sections. The sections are
 * copied out of the guest ELF by name. They are then repacked into a minimal ELF of the same
 * class, byte order and machine that holds only those sections, which libelf opens from memory and
 * libdw reads. The image keeps the packed bytes and both library handles together and releases
 * them when its last shared owner goes.
 */
#include "zkvm/host/server/exec/profiler/dwarf_image.h"

#include <elfutils/libdw.h>
#include <gelf.h>
#include <libelf.h>

#include <string>

#include "zkvm/host/server/exec/profiler/elf_image.h"

namespace ornix::profiler {

const std::array<std::string_view, kDebugSectionCount> kDebugSectionNames = {
    ".debug_abbrev", ".debug_addr",     ".debug_aranges", ".debug_info",        ".debug_line",
    ".debug_line_str", ".debug_str",    ".debug_str_offsets", ".debug_types",   ".debug_loc",
    ".debug_loclists", ".debug_ranges", ".debug_rnglists",
};

DebugSections load_debug_sections(const ElfImage& elf) {
  DebugSections out;
  out.little_endian = elf.little_endian();
  out.is_64 = elf.is_64();
  out.machine = elf.machine();
  // Position i of data always holds the section named kDebugSectionNames[i].
  for (size_t i = 0; i < kDebugSectionCount; ++i) out.data[i] = elf.section_contents(kDebugSectionNames[i]);
  return out;
}

namespace {

// Appends fixed-size integers in the image's byte order.
struct Writer {
  std::vector<char>& out;
  bool little;
  void put(uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      // For example, put(0x0102, 2) writes 02 01 for a little-endian image and 01 02 otherwise.
      const size_t shift = 8 * (little ? i : n - 1 - i);
      out.push_back(char(uint8_t(v >> shift)));
    }
  }
  void pad_to(size_t align) {
    while (out.size() % align) out.push_back(0);
  }
};

// An ELF file with no segments whose sections are exactly the non-empty debug sections and
// the section-name table: what the DWARF reader needs, in the guest's class and byte order.
std::vector<char> section_only_elf(const DebugSections& s) {
  const bool is64 = s.is_64;
  const size_t ehsize = is64 ? 64 : 52;
  const size_t shentsize = is64 ? 64 : 40;

  struct Placed {
    uint32_t name;
    uint32_t type;
    uint64_t offset;
    uint64_t size;
  };
  std::vector<Placed> placed;
  // Offset 0 of the name table must be the empty name, which the null section header points at.
  std::string names(1, '\0');
  // The first ehsize bytes are reserved for the file header, which needs shoff and so is written
  // only at the end.
  std::vector<char> out(ehsize, 0);
  Writer w{out, s.little_endian};
  for (size_t i = 0; i < kDebugSectionCount; ++i) {
    if (s.data[i].empty()) continue;
    // Section data follows back to back, and every header declares alignment 1, so no padding goes
    // between sections.
    placed.push_back({uint32_t(names.size()), SHT_PROGBITS, out.size(), s.data[i].size()});
    names.append(kDebugSectionNames[i]);
    names.push_back('\0');
    out.insert(out.end(), s.data[i].begin(), s.data[i].end());
  }
  const uint32_t shstrtab_name = uint32_t(names.size());
  names.append(".shstrtab");
  names.push_back('\0');
  // For example, with only .debug_info and .debug_line present, their names sit at offsets 1 and
  // 13, .shstrtab at 25, and shnum comes to 4.
  placed.push_back({shstrtab_name, SHT_STRTAB, out.size(), names.size()});
  out.insert(out.end(), names.begin(), names.end());
  // The section header table starts on an 8-byte boundary.
  w.pad_to(8);
  const uint64_t shoff = out.size();
  const size_t shnum = placed.size() + 1;

  // Section headers: the null entry, then one per placed section.
  out.insert(out.end(), shentsize, 0);
  for (const Placed& p : placed) {
    w.put(p.name, 4);
    w.put(p.type, 4);
    if (is64) {
      w.put(0, 8);         // flags
      w.put(0, 8);         // addr
      w.put(p.offset, 8);
      w.put(p.size, 8);
      w.put(0, 4);         // link
      w.put(0, 4);         // info
      w.put(1, 8);         // addralign
      w.put(0, 8);         // entsize
    } else {
      w.put(0, 4);
      w.put(0, 4);
      w.put(p.offset, 4);
      w.put(p.size, 4);
      w.put(0, 4);
      w.put(0, 4);
      w.put(1, 4);
      w.put(0, 4);
    }
  }

  // The file header, written last into its reserved place.
  std::vector<char> head;
  Writer h{head, s.little_endian};
  // The ident bytes not listed stay zero.
  const char ident[16] = {0x7f, 'E', 'L', 'F', char(is64 ? ELFCLASS64 : ELFCLASS32),
                          char(s.little_endian ? ELFDATA2LSB : ELFDATA2MSB), EV_CURRENT};
  head.insert(head.end(), ident, ident + 16);
  h.put(ET_EXEC, 2);
  h.put(s.machine, 2);
  h.put(EV_CURRENT, 4);
  h.put(0, is64 ? 8 : 4);      // entry
  h.put(0, is64 ? 8 : 4);      // phoff
  h.put(shoff, is64 ? 8 : 4);  // shoff
  h.put(0, 4);                 // flags
  h.put(ehsize, 2);
  h.put(0, 2);                 // phentsize
  h.put(0, 2);                 // phnum
  h.put(shentsize, 2);
  h.put(shnum, 2);
  h.put(shnum - 1, 2);         // shstrndx: the name table is the last section
  // head is exactly ehsize bytes (16 + 8 + three addresses + 4 + 12), 64 or 52, so the copy fills
  // just the reserved space.
  std::copy(head.begin(), head.end(), out.begin());
  return out;
}

}  // namespace

Result<std::shared_ptr<const DwarfImage>> DwarfImage::open(DebugSections sections) {
  std::shared_ptr<DwarfImage> img(new DwarfImage());
  img->sections_ = std::move(sections);
  // With neither info nor line data there is nothing to read, and the image is returned without
  // ELF or DWARF handles.
  if (img->sections_[DebugSection::Info].empty() && img->sections_[DebugSection::Line].empty())
    return std::shared_ptr<const DwarfImage>(std::move(img));
  // libelf needs its version set before elf_memory accepts an image.
  elf_version(EV_CURRENT);
  img->elf_bytes_ = section_only_elf(img->sections_);
  // libelf reads the buffer in place, so elf_bytes_ is kept for as long as the image lives.
  img->elf_ = elf_memory(img->elf_bytes_.data(), img->elf_bytes_.size());
  // On an early return img is dropped, and its destructor closes whichever handle was already
  // opened.
  if (!img->elf_) return Error(std::string("cannot read debugging sections: ") + elf_errmsg(-1));
  img->dwarf_ = dwarf_begin_elf(img->elf_, DWARF_C_READ, nullptr);
  if (!img->dwarf_) return Error(std::string("cannot read DWARF: ") + dwarf_errmsg(-1));
  return std::shared_ptr<const DwarfImage>(std::move(img));
}

DwarfImage::~DwarfImage() {
  // The Dwarf handle reads through the Elf handle, so it is ended first.
  if (dwarf_) dwarf_end(dwarf_);
  if (elf_) elf_end(elf_);
}

}  // namespace ornix::profiler
