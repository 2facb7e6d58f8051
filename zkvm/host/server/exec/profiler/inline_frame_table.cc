/*
 * Builds the inline frame table in two passes over the DWARF: read_units records each unit's
 * offsets, compilation directory and line-program file table, then scan walks every unit's
 * entries. Each inlined-subroutine entry adds its address ranges, keyed by its abstract origin's
 * section offset, and the first entry seen for an origin also stores a frame naming that origin at
 * its call file and line. Demangling uses the language of the most recently visited compile unit.
 * Errors inside one inlined entry drop that entry; errors in unit headers, line programs or the
 * walk abort the build.
 */
#include "zkvm/host/server/exec/profiler/inline_frame_table.h"

#include <dwarf.h>
#include <elfutils/libdw.h>

#include <algorithm>

#include "zkvm/host/server/exec/profiler/dwarf_image.h"
#include "zkvm/host/server/exec/profiler/dwarf_util.h"
#include "zkvm/host/server/exec/profiler/line_files.h"
#include "zkvm/host/server/exec/profiler/text.h"

namespace ornix::profiler {

namespace {

// The three offsets let reference checks tell a unit's entries from its header and from other
// units.
struct Unit {
  uint64_t start = 0;          // offset of the unit header in ".debug_info"
  uint64_t entries_begin = 0;  // offset of its first entry
  uint64_t end = 0;            // offset of the next unit
  Dwarf_Die root{};
  std::optional<std::string> comp_dir;
  std::optional<LineFileTable> files;  // absent: the unit has no line program
};

// Unit-relative reference forms; DW_FORM_ref_addr, a reference across the whole section, is
// handled separately.
bool is_unit_ref_form(unsigned int form) {
  return form == DW_FORM_ref1 || form == DW_FORM_ref2 || form == DW_FORM_ref4 ||
         form == DW_FORM_ref8 || form == DW_FORM_ref_udata;
}

bool is_range_list_form(unsigned int form) {
  return form == DW_FORM_sec_offset || form == DW_FORM_data4 || form == DW_FORM_data8 ||
         form == DW_FORM_rnglistx;
}

struct OriginName {
  std::optional<Dwarf_Attribute> attr;
};

// Callback for dwarf_getattrs: keeps the first name or linkage name in attribute order and stops
// the iteration; no origin is followed.
int first_name(Dwarf_Attribute* attr, void* arg) {
  const unsigned int name = dwarf_whatattr(attr);
  if (name == DW_AT_name || name == DW_AT_linkage_name || name == DW_AT_MIPS_linkage_name) {
    static_cast<OriginName*>(arg)->attr = *attr;
    return DWARF_CB_ABORT;
  }
  return DWARF_CB_OK;
}

class Builder {
 public:
  explicit Builder(const DwarfImage& image) : image_(image), dbg_(image.dwarf()) {}

  Result<InlineFrameTable> build() {
    // Without a reader the table is empty and the build succeeds.
    if (!dbg_) return std::move(table_);
    ORNIX_TRY(read_units());
    // All units are read before any scan, so unit_holding searches the complete list, which is in
    // ascending offset order.
    for (Unit& u : units_) ORNIX_TRY(scan(u));
    return std::move(table_);
  }

 private:
  Status read_units() {
    Dwarf_Off off = 0, next = 0;
    size_t header = 0;
    int rc;
    // dwarf_next_unit returns 0 for each unit, 1 after the last one and a negative value on error.
    while ((rc = dwarf_next_unit(dbg_, off, &next, &header, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr)) == 0) {
      Unit u;
      u.start = off;
      u.entries_begin = off + header;
      u.end = next;
      // E.g. a unit at offset 0x100 with an 11-byte header has its root entry at 0x10B.
      if (!dwarf_offdie(dbg_, off + header, &u.root) || dwarf_tag(&u.root) == DW_TAG_invalid)
        return dwarf_error("cannot parse unit");
      u.comp_dir = own_string_attribute(&u.root, DW_AT_comp_dir);
      Dwarf_Attribute attr;
      // A unit without DW_AT_stmt_list keeps files empty; a call file in that unit then makes its
      // entry fail.
      if (dwarf_attr(&u.root, DW_AT_stmt_list, &attr)) {
        Dwarf_Word stmt = 0;
        if (dwarf_formudata(&attr, &stmt) != 0) return dwarf_error("cannot read line program offset");
        LineUnitStrings strings;
        strings.unit_name = own_string_attribute(&u.root, DW_AT_name);
        if (auto base = own_constant_attribute(&u.root, DW_AT_str_offsets_base)) strings.str_offsets_base = *base;
        ORNIX_ASSIGN_OR_RETURN(LineFileTable files, read_line_files(image_, stmt, strings));
        u.files = std::move(files);
      }
      units_.push_back(std::move(u));
      off = next;
    }
    if (rc < 0) return dwarf_error("cannot read unit header");
    return {};
  }

  // Visits the unit's entries depth first, the root included.
  Status scan(Unit& u) {
    // An explicit stack: each entry pushes its sibling before its child, so the child is popped
    // first and a subtree is finished before the next sibling.
    std::vector<Dwarf_Die> pending{u.root};
    while (!pending.empty()) {
      Dwarf_Die die = pending.back();
      pending.pop_back();
      // The root's siblings are not followed, which keeps the walk inside this unit's tree.
      if (die.addr != u.root.addr) {
        Dwarf_Die sibling;
        const int rc = dwarf_siblingof(&die, &sibling);
        if (rc < 0) return dwarf_error("cannot read entry");
        if (rc == 0) pending.push_back(sibling);
      }
      const int tag = dwarf_tag(&die);
      if (tag == DW_TAG_invalid) return dwarf_error("cannot read entry");
      // The root is visited before its inlined entries, so they use its language; a unit without a
      // readable language keeps the previous unit's value.
      if (tag == DW_TAG_compile_unit) {
        Dwarf_Attribute attr;
        Dwarf_Word lang = 0;
        if (dwarf_attr(&die, DW_AT_language, &attr) && is_constant_form(dwarf_whatform(&attr)) &&
            dwarf_formudata(&attr, &lang) == 0)
          language_ = uint16_t(lang);
      } else if (tag == DW_TAG_inlined_subroutine) {
        (void)inlined(u, die);  // a faulty entry is skipped
      }
      if (dwarf_haschildren(&die)) {
        Dwarf_Die child;
        const int rc = dwarf_child(&die, &child);
        if (rc < 0) return dwarf_error("cannot read entry");
        if (rc == 0) pending.push_back(child);
      }
    }
    return {};
  }

  Result<std::vector<std::pair<uint64_t, uint64_t>>> ranges_of(Dwarf_Die& die) {
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    Dwarf_Attribute attr;
    std::optional<uint64_t> low;
    if (dwarf_attr(&die, DW_AT_low_pc, &attr)) {
      if (!is_address_form(dwarf_whatform(&attr))) return Error("DW_AT_low_pc not as expected");
      Dwarf_Addr v = 0;
      if (dwarf_formaddr(&attr, &v) != 0) return dwarf_error("DW_AT_low_pc");
      low = v;
    }
    // A low_pc of 0 is treated as absent, and the entry falls through to DW_AT_ranges.
    if (low && *low != 0) {
      if (!dwarf_attr(&die, DW_AT_high_pc, &attr)) return Error("DW_AT_high_pc missing");
      const unsigned int form = dwarf_whatform(&attr);
      uint64_t end = 0;
      if (is_address_form(form)) {
        Dwarf_Addr v = 0;
        if (dwarf_formaddr(&attr, &v) != 0) return dwarf_error("DW_AT_high_pc");
        end = v;
      } else if (is_constant_form(form)) {
        Dwarf_Word n = 0;
        if (dwarf_formudata(&attr, &n) != 0) return dwarf_error("DW_AT_high_pc");
        end = *low + n;  // wraps like the 64-bit sum it is
      } else {
        return Error("DW_AT_high_pc not as expected");
      }
      ranges.emplace_back(*low, end);
      return ranges;
    }
    // An entry with neither a usable low_pc nor a range list has no ranges, which is not an error.
    if (!dwarf_attr(&die, DW_AT_ranges, &attr) || !is_range_list_form(dwarf_whatform(&attr))) return ranges;
    Dwarf_Addr base = 0, start = 0, end = 0;
    ptrdiff_t off = 0;
    // dwarf_ranges returns the next offset while ranges remain, 0 at the end and a negative value
    // on error; empty ranges and ranges starting at 0 are dropped.
    while ((off = dwarf_ranges(&die, off, &base, &start, &end)) > 0)
      if (start != 0 && start < end) ranges.emplace_back(start, end);
    if (off < 0) return dwarf_error("DW_AT_ranges");
    return ranges;
  }

  // The unit whose entries hold the section offset `r`.
  Result<const Unit*> unit_holding(uint64_t r) const {
    // upper_bound finds the first unit that starts after r; its predecessor is the only unit that
    // can hold r.
    auto it = std::upper_bound(units_.begin(), units_.end(), r,
                               [](uint64_t v, const Unit& u) { return v < u.start; });
    // An offset before the first unit, or one equal to a unit's start (its header, not an entry),
    // is refused.
    if (it == units_.begin() || std::prev(it)->start == r) return Error("no unit for given offset");
    const Unit& u = *std::prev(it);
    // E.g. a unit with entries in [0x10B, 0x400) refuses 0x105 (inside its header) and 0x400 (the
    // next unit).
    if (r < u.entries_begin || r >= u.end) return Error("invalid attribute abstract_origin");
    return &u;
  }

  // The name of the entry at section offset `offset`: its first name or linkage name.
  Result<std::string> origin_name(uint64_t offset) {
    Dwarf_Die origin;
    if (!dwarf_offdie(dbg_, offset, &origin)) return dwarf_error("abstract origin");
    if (dwarf_tag(&origin) == DW_TAG_invalid) return Error("invalid abstract_origin");
    OriginName found;
    // The callback stops at the first name; a negative result is a read error.
    if (dwarf_getattrs(&origin, first_name, &found, 0) < 0) return dwarf_error("abstract origin");
    if (!found.attr) return Error("invalid abstract origin");
    const char* s = dwarf_formstring(&*found.attr);
    if (!s) return dwarf_error("abstract origin name");
    return utf8_lossy(s);
  }

  Status inlined(Unit& u, Dwarf_Die& die) {
    // Ranges are read first, so an entry with malformed ranges is skipped before its origin is
    // looked at.
    ORNIX_ASSIGN_OR_RETURN(auto ranges, ranges_of(die));

    Dwarf_Attribute attr;
    if (!dwarf_attr(&die, DW_AT_abstract_origin, &attr)) return Error("DW_AT_abstract_origin missing");
    const unsigned int form = dwarf_whatform(&attr);
    uint64_t origin = 0;
    if (is_unit_ref_form(form)) {
      Dwarf_Die target;
      if (!dwarf_formref_die(&attr, &target)) return dwarf_error("DW_AT_abstract_origin");
      origin = dwarf_dieoffset(&target);
      // A unit-relative reference must resolve inside this unit's own entries.
      if (origin < u.entries_begin || origin >= u.end) return Error("abstract origin outside its unit");
    } else if (form == DW_FORM_ref_addr) {
      Dwarf_Die target;
      if (!dwarf_formref_die(&attr, &target)) return dwarf_error("DW_AT_abstract_origin");
      origin = dwarf_dieoffset(&target);
      // A section-wide reference only has to land in some unit's entries.
      ORNIX_TRY(unit_holding(origin));
    } else {
      return Error("DW_AT_abstract_origin not as expected");
    }
    ORNIX_ASSIGN_OR_RETURN(std::string name, origin_name(origin));

    // Ranges are recorded for every instance, including instances of origins that already have a
    // frame.
    for (const auto& [start, end] : ranges) table_.scopes_by_start[start].push_back({origin, start, end});

    // Only the first instance of an origin in walk order supplies the call file and line.
    if (table_.origin_frames.contains(origin)) return {};
    std::string file;
    if (std::optional<uint64_t> index = own_constant_attribute(&die, DW_AT_call_file)) {
      // This failure comes after the scopes were recorded, so they stay while the origin gets no
      // frame, and lookup_frame then finds nothing for it.
      if (!u.files) return Error("line_program missing");
      ORNIX_ASSIGN_OR_RETURN(file, line_file_path(*u.files, u.comp_dir, *index));
    }
    const uint64_t line = own_constant_attribute(&die, DW_AT_call_line).value_or(0);
    table_.origin_frames.emplace(origin, Frame{demangle_for_language(name, language_), std::move(file), line});
    return {};
  }

  const DwarfImage& image_;
  Dwarf* dbg_;
  std::vector<Unit> units_;
  std::optional<uint16_t> language_;
  InlineFrameTable table_;
};

}  // namespace

// Each call builds with a fresh Builder, so no state carries over between builds.
Result<InlineFrameTable> build_inline_frame_table(const DwarfImage& image) { return Builder(image).build(); }

}  // namespace ornix::profiler
