/*
 * Parses the header of one line program in .debug_line into its directory and file tables, and
 * joins a file's entries into a source path. read_line_files reads the unit length to choose 4- or
 * 8-byte offsets, then bounds a Cursor first to the unit and then to the header. For version 5 it
 * reads format-described entries through read_formats, read_entry and read_form; older versions
 * use NUL-terminated lists. String forms resolve through .debug_str, .debug_line_str or
 * .debug_str_offsets, the last using the unit's str_offsets_base. line_file_path maps a file index
 * to its entry, whose base differs by version, and builds the path with push_path.
 */
#include "zkvm/host/server/exec/profiler/line_files.h"

#include <cstring>

#include "zkvm/host/server/exec/profiler/dwarf_image.h"
#include "zkvm/host/server/exec/profiler/text.h"

namespace ornix::profiler {

namespace {

// DWARF forms that line program headers use.
enum : uint64_t {
  // DWARF form codes from the standard; read_form handles exactly these and rejects any other
  // code.
  kFormBlock2 = 0x03, kFormBlock4 = 0x04, kFormData2 = 0x05, kFormData4 = 0x06, kFormData8 = 0x07,
  kFormString = 0x08, kFormBlock = 0x09, kFormBlock1 = 0x0a, kFormData1 = 0x0b, kFormSdata = 0x0d,
  kFormStrp = 0x0e, kFormUdata = 0x0f, kFormStrx = 0x1a, kFormData16 = 0x1e, kFormLineStrp = 0x1f,
  kFormStrx1 = 0x25, kFormStrx2 = 0x26, kFormStrx3 = 0x27, kFormStrx4 = 0x28,
};
// Content type codes of version-5 entry formats; read_entry keeps only these two and reads past
// every other.
constexpr uint64_t kLnctPath = 1;
constexpr uint64_t kLnctDirectoryIndex = 2;

Error truncated() { return Error("line program header runs past its data"); }

// A bounds-checked reader over one section.
class Cursor {
 public:
  // The cursor refers to `data` without owning it, so the section must outlive it; end_ starts at
  // the section end, and limit can only set it to at most what the section holds.
  Cursor(const std::vector<uint8_t>& data, size_t pos, bool little) : data_(data), pos_(pos), end_(data.size()), little_(little) {}
  size_t pos() const { return pos_; }
  void limit(size_t end) { end_ = std::min(end, data_.size()); }

  Result<uint64_t> fixed(size_t n) {
    // pos_ > end_ is checked first so the subtraction cannot wrap after limit set end_ below the
    // position. Byte i lands at bit 8*i, and big-endian input is taken from the far end, so bytes
    // 01 02 give 0x0201 little-endian and 0x0102 big-endian.
    if (pos_ > end_ || end_ - pos_ < n) return truncated();
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t(data_[pos_ + (little_ ? i : n - 1 - i)]) << (8 * i);
    pos_ += n;
    return v;
  }
  Result<uint64_t> uleb() {
    uint64_t v = 0;
    for (unsigned shift = 0;; shift += 7) {
      if (pos_ >= end_) return truncated();
      const uint8_t b = data_[pos_++];
      // Groups of seven bits at shifts of 64 or more are consumed but dropped, so an overlong
      // encoding still ends at its last byte. Example: E5 8E 26 gives 0x65 + (0x0E << 7) + (0x26
      // << 14) = 624485.
      if (shift < 64) v |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
  }
  Status skip(uint64_t n) {
    if (pos_ > end_ || end_ - pos_ < n) return truncated();
    pos_ += size_t(n);
    return {};
  }
  Result<std::string> cstr() {
    if (pos_ >= end_) return truncated();
    // The terminating NUL must lie before end_; the position then moves past it, so an empty
    // string advances by one byte.
    const void* nul = std::memchr(data_.data() + pos_, 0, end_ - pos_);
    if (!nul) return truncated();
    const auto* start = reinterpret_cast<const char*>(data_.data() + pos_);
    std::string s(start, static_cast<const char*>(nul) - start);
    pos_ += s.size() + 1;
    return s;
  }

 private:
  const std::vector<uint8_t>& data_;
  size_t pos_;
  size_t end_;
  bool little_;
};

// Reads the NUL-terminated string at `offset` of a whole section, not bounded by any unit; `what`
// only names the section in errors.
Result<std::string> string_at(const std::vector<uint8_t>& section, uint64_t offset, std::string_view what) {
  if (offset >= section.size()) return Error(std::string("string offset outside ") + std::string(what));
  const auto* start = reinterpret_cast<const char*>(section.data() + offset);
  const void* nul = std::memchr(start, 0, section.size() - offset);
  if (!nul) return Error(std::string("unterminated string in ") + std::string(what));
  return std::string(start, static_cast<const char*>(nul) - start);
}

// The value of one form: text for the string forms, number for the integer forms, and neither for
// forms that are only skipped.
struct FormValue {
  std::optional<std::string> text;
  uint64_t number = 0;
};

struct HeaderContext {
  const DwarfImage& image;
  const LineUnitStrings& unit;
  // 4 or 8, as chosen by the unit length; it sizes the strp and line_strp offsets and the entries
  // of .debug_str_offsets.
  size_t offset_size;
  bool little;
};

// Reads one value of `form` and leaves the cursor after it, because entries are read field after
// field and a misread length would shift every later field.
Result<FormValue> read_form(Cursor& c, uint64_t form, const HeaderContext& ctx) {
  FormValue v;
  auto number = [&](Result<uint64_t> r) -> Result<FormValue> {
    if (!r.ok()) return r.error();
    v.number = *r;
    return v;
  };
  auto text = [&](Result<std::string> r) -> Result<FormValue> {
    if (!r.ok()) return r.error();
    v.text = std::move(*r);
    return v;
  };
  auto indexed = [&](Result<uint64_t> index) -> Result<FormValue> {
    if (!index.ok()) return index.error();
    const std::vector<uint8_t>& offsets = ctx.image.section(DebugSection::StrOffsets);
    Cursor oc(offsets, 0, ctx.little);
    // The strx forms give an index into the unit's part of .debug_str_offsets: with base 8, index
    // 3 and 4-byte offsets the slot is at byte 20, and the offset read there points into
    // .debug_str.
    const uint64_t at = ctx.unit.str_offsets_base + *index * ctx.offset_size;
    if (at > offsets.size()) return Error("string index outside .debug_str_offsets");
    ORNIX_TRY(oc.skip(at));
    ORNIX_ASSIGN_OR_RETURN(uint64_t off, oc.fixed(ctx.offset_size));
    return text(string_at(ctx.image.section(DebugSection::Str), off, ".debug_str"));
  };
  switch (form) {
    case kFormString: return text(c.cstr());
    case kFormLineStrp: {
      ORNIX_ASSIGN_OR_RETURN(uint64_t off, c.fixed(ctx.offset_size));
      return text(string_at(ctx.image.section(DebugSection::LineStr), off, ".debug_line_str"));
    }
    case kFormStrp: {
      ORNIX_ASSIGN_OR_RETURN(uint64_t off, c.fixed(ctx.offset_size));
      return text(string_at(ctx.image.section(DebugSection::Str), off, ".debug_str"));
    }
    case kFormStrx: return indexed(c.uleb());
    case kFormStrx1: return indexed(c.fixed(1));
    case kFormStrx2: return indexed(c.fixed(2));
    case kFormStrx3: return indexed(c.fixed(3));
    case kFormStrx4: return indexed(c.fixed(4));
    case kFormUdata: return number(c.uleb());
    case kFormSdata: return number(c.uleb());  // only skipped: no content type here is signed
    case kFormData1: return number(c.fixed(1));
    case kFormData2: return number(c.fixed(2));
    case kFormData4: return number(c.fixed(4));
    case kFormData8: return number(c.fixed(8));
    case kFormData16: ORNIX_TRY(c.skip(16)); return v;
    case kFormBlock: {
      ORNIX_ASSIGN_OR_RETURN(uint64_t n, c.uleb());
      ORNIX_TRY(c.skip(n));
      return v;
    }
    case kFormBlock1:
    case kFormBlock2:
    case kFormBlock4: {
      ORNIX_ASSIGN_OR_RETURN(uint64_t n, c.fixed(form == kFormBlock1 ? 1 : form == kFormBlock2 ? 2 : 4));
      ORNIX_TRY(c.skip(n));
      return v;
    }
    default: return Error("unsupported form " + std::to_string(form) + " in line program header");
  }
}

struct EntryFormat {
  uint64_t content;
  uint64_t form;
};

Result<std::vector<EntryFormat>> read_formats(Cursor& c) {
  // The format count is a single byte; each format is a content type code followed by a form code,
  // both ULEB128.
  ORNIX_ASSIGN_OR_RETURN(uint64_t count, c.fixed(1));
  std::vector<EntryFormat> formats;
  for (uint64_t i = 0; i < count; ++i) {
    ORNIX_ASSIGN_OR_RETURN(uint64_t content, c.uleb());
    ORNIX_ASSIGN_OR_RETURN(uint64_t form, c.uleb());
    formats.push_back({content, form});
  }
  return formats;
}

// One directory or file entry of a version-5 header.
Result<LineFileEntry> read_entry(Cursor& c, const std::vector<EntryFormat>& formats, const HeaderContext& ctx) {
  LineFileEntry e;
  bool has_path = false;
  // Every format's value is read in header order, so unused content types still advance the
  // cursor; if the path appears twice the last one is kept.
  for (const EntryFormat& f : formats) {
    ORNIX_ASSIGN_OR_RETURN(FormValue v, read_form(c, f.form, ctx));
    if (f.content == kLnctPath) {
      if (!v.text) return Error("line program entry path is not a string");
      e.name = std::move(*v.text);
      has_path = true;
    } else if (f.content == kLnctDirectoryIndex) {
      e.directory_index = v.number;
    }
  }
  if (!has_path) return Error("line program entry without a path");
  return e;
}

}  // namespace

Result<LineFileTable> read_line_files(const DwarfImage& image, uint64_t offset, const LineUnitStrings& unit) {
  const std::vector<uint8_t>& line = image.section(DebugSection::Line);
  const bool little = image.sections().little_endian;
  if (offset >= line.size()) return Error("line program offset outside .debug_line");
  Cursor c(line, size_t(offset), little);

  // A 32-bit length of all ones announces a 64-bit length and 8-byte offsets for the rest of the
  // header; the other values from 0xFFFFFFF0 up are reserved.
  ORNIX_ASSIGN_OR_RETURN(uint64_t length, c.fixed(4));
  size_t offset_size = 4;
  if (length == 0xFFFFFFFF) {
    ORNIX_ASSIGN_OR_RETURN(length, c.fixed(8));
    offset_size = 8;
  } else if (length >= 0xFFFFFFF0) {
    return Error("reserved unit length in line program header");
  }
  // The unit must fit in the rest of the section; the cursor is bounded to it here and later
  // narrowed to the header alone, so the entry tables cannot read into the line program's opcodes.
  if (length > line.size() - c.pos()) return truncated();
  c.limit(c.pos() + size_t(length));

  LineFileTable t;
  ORNIX_ASSIGN_OR_RETURN(uint64_t version, c.fixed(2));
  if (version < 2 || version > 5) return Error("unknown line program version " + std::to_string(version));
  t.version = uint16_t(version);
  if (version >= 5) ORNIX_TRY(c.skip(2));  // address size, segment selector size
  ORNIX_ASSIGN_OR_RETURN(uint64_t header_length, c.fixed(offset_size));
  if (header_length > line.size() - c.pos()) return truncated();
  c.limit(c.pos() + size_t(header_length));
  ORNIX_TRY(c.skip(version >= 4 ? 5 : 4));  // instruction length, max ops, is_stmt, line base, range
  ORNIX_ASSIGN_OR_RETURN(uint64_t opcode_base, c.fixed(1));
  // Skips one byte for each standard opcode below opcode_base; a base of 0 or 1 skips nothing.
  ORNIX_TRY(c.skip(opcode_base == 0 ? 0 : opcode_base - 1));

  const HeaderContext ctx{image, unit, offset_size, little};
  if (version >= 5) {
    // Version 5 gives directories and then files as counted entries, each list preceded by its own
    // format descriptions.
    ORNIX_ASSIGN_OR_RETURN(std::vector<EntryFormat> dir_formats, read_formats(c));
    ORNIX_ASSIGN_OR_RETURN(uint64_t dirs, c.uleb());
    for (uint64_t i = 0; i < dirs; ++i) {
      ORNIX_ASSIGN_OR_RETURN(LineFileEntry d, read_entry(c, dir_formats, ctx));
      t.directories.push_back(std::move(d.name));
    }
    ORNIX_ASSIGN_OR_RETURN(std::vector<EntryFormat> file_formats, read_formats(c));
    ORNIX_ASSIGN_OR_RETURN(uint64_t files, c.uleb());
    for (uint64_t i = 0; i < files; ++i) {
      ORNIX_ASSIGN_OR_RETURN(LineFileEntry f, read_entry(c, file_formats, ctx));
      t.files.push_back(std::move(f));
    }
  } else {
    // Older versions list directories as strings ended by an empty one, then files as a name
    // followed by directory index, time and length, also ended by an empty name.
    for (;;) {
      ORNIX_ASSIGN_OR_RETURN(std::string dir, c.cstr());
      if (dir.empty()) break;
      t.directories.push_back(std::move(dir));
    }
    for (;;) {
      ORNIX_ASSIGN_OR_RETURN(std::string name, c.cstr());
      if (name.empty()) break;
      ORNIX_ASSIGN_OR_RETURN(uint64_t dir, c.uleb());
      ORNIX_TRY(c.uleb());  // modification time
      ORNIX_TRY(c.uleb());  // length
      t.files.push_back({std::move(name), dir});
    }
    // Below version 5, index 0 stands for the unit itself, so its entry comes from the unit name
    // with directory index 0; without a unit name, index 0 stays unresolved.
    if (unit.unit_name) t.primary = LineFileEntry{*unit.unit_name, 0};
  }
  return t;
}

// Example: from "/work", "src" gives "/work/src", then "a.c" gives "/work/src/a.c"; "/usr/include"
// would replace the whole path.
void push_path(std::string& path, std::string_view text) {
  if (text.starts_with('/')) {
    path.assign(text);
    return;
  }
  if (!path.empty() && !path.ends_with('/')) path.push_back('/');
  path.append(text);
}

Result<std::string> line_file_path(const LineFileTable& t, const std::optional<std::string>& comp_dir,
                                   uint64_t index) {
  // Version-5 indices count from 0 in files; older ones count from 1 there, with 0 meaning the
  // primary entry, so index 3 selects files[2].
  const LineFileEntry* file = nullptr;
  if (t.version >= 5) {
    if (index < t.files.size()) file = &t.files[size_t(index)];
  } else if (index == 0) {
    if (t.primary) file = &*t.primary;
  } else if (index - 1 < t.files.size()) {
    file = &t.files[size_t(index - 1)];
  }
  if (!file) return Error("file index " + std::to_string(index) + " missing");

  std::string path;
  // The compilation directory goes first, so a relative directory or name lands under it while an
  // absolute one replaces it.
  if (comp_dir) push_path(path, utf8_lossy(*comp_dir));
  // Directory index 0 adds no directory in any version; otherwise a version-5 index is used as
  // given and an older one counts from 1. Example, version 4: comp_dir "/work", directories
  // {"src"}, file {"a.c", 1} yields "/work/src/a.c".
  if (const uint64_t d = file->directory_index; d != 0) {
    const uint64_t at = t.version >= 5 ? d : d - 1;
    if (at >= t.directories.size()) return Error("file directory missing");
    push_path(path, utf8_lossy(t.directories[size_t(at)]));
  }
  push_path(path, utf8_lossy(file->name));
  return path;
}

}  // namespace ornix::profiler
