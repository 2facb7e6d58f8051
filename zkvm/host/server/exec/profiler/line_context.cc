/*
 * Maps a guest address to the chain of function frames that hold it, innermost first, through the
 * DWARF reader. create reads each compile or partial unit's root entry: its language, directory,
 * line-program offset and address ranges, plus ".debug_aranges" entries when that section exists,
 * all sorted by start. find_frames picks the units whose ranges hold the address, finds the
 * innermost subprogram there, descends through inlined-subroutine entries, and builds one frame
 * per level. A unit's function list and file table are read on first use and cached in the unit,
 * so the const find_frames still changes the Impl.
 */
#include "zkvm/host/server/exec/profiler/line_context.h"

#include <dwarf.h>
#include <elfutils/libdw.h>

#include <algorithm>
#include <unordered_map>

#include "zkvm/host/server/exec/profiler/dwarf_image.h"
#include "zkvm/host/server/exec/profiler/dwarf_util.h"
#include "zkvm/host/server/exec/profiler/line_files.h"
#include "zkvm/host/server/exec/profiler/text.h"

namespace ornix::profiler {

namespace {

// Origins and specifications followed at most this deep when a function's name is sought.
constexpr int kNameDepth = 16;

// One address range of one subprogram; a function with several ranges appears once per range.
struct FunctionRange {
  uint64_t low = 0;
  uint64_t high = 0;
  size_t order = 0;  // depth-first position: a nested function comes after its parent
  Dwarf_Die die{};
};

struct Unit {
  Dwarf_Die root{};
  std::optional<uint16_t> language;
  std::optional<std::string> comp_dir;
  std::optional<uint64_t> stmt_list;
  LineUnitStrings strings;
  // Filled on first use.
  bool files_read = false;
  std::optional<LineFileTable> files;
  bool functions_read = false;
  std::vector<FunctionRange> functions;  // by low address
};

// One address range of a unit; a unit may have several, and ranges of different units may overlap.
struct AddressRange {
  uint64_t begin = 0;
  uint64_t end = 0;
  size_t unit = 0;
};

struct NameSearch {
  std::optional<std::string> linkage;
  std::optional<std::string> name;
  std::optional<Dwarf_Attribute> next;
};

// Callback for dwarf_getattrs: a readable linkage name ends the search at once, while a plain name
// or an origin or specification reference is kept as iteration goes on, the last of each kind
// winning.
int collect_name(Dwarf_Attribute* attr, void* arg) {
  auto* s = static_cast<NameSearch*>(arg);
  switch (dwarf_whatattr(attr)) {
    case DW_AT_linkage_name:
    case DW_AT_MIPS_linkage_name:
      if (const char* v = dwarf_formstring(attr)) {
        s->linkage = v;
        return DWARF_CB_ABORT;
      }
      break;
    case DW_AT_name:
      if (const char* v = dwarf_formstring(attr)) s->name = v;
      break;
    case DW_AT_abstract_origin:
    case DW_AT_specification:
      s->next = *attr;
      break;
    default:
      break;
  }
  return DWARF_CB_OK;
}

// A function's raw name: its linkage name, else its plain name, else that of the entry its
// DW_AT_abstract_origin or DW_AT_specification names.
std::optional<std::string> raw_function_name(Dwarf_Die die) {
  // Each round follows one origin or specification reference; a cycle, or a chain deeper than
  // kNameDepth, gives nothing.
  for (int depth = 0; depth < kNameDepth; ++depth) {
    NameSearch s;
    if (dwarf_getattrs(&die, collect_name, &s, 0) < 0) return std::nullopt;
    // Either name on the current entry ends the search before any reference is followed, and the
    // linkage name takes precedence.
    if (s.linkage) return s.linkage;
    if (s.name) return s.name;
    if (!s.next) return std::nullopt;
    Dwarf_Die target;
    if (!dwarf_formref_die(&*s.next, &target)) return std::nullopt;
    die = target;
  }
  return std::nullopt;
}

// Visits the entries below `parent` depth first; `visit` says whether to enter an entry's
// children (true), skip them (false), or stop (nullopt).
template <typename Visit>
Status walk_children(Dwarf_Die parent, Visit&& visit) {
  std::vector<Dwarf_Die> pending;
  Dwarf_Die child;
  // The parent itself is not visited, only its descendants.
  int rc = dwarf_child(&parent, &child);
  if (rc < 0) return dwarf_error("cannot read entry");
  if (rc == 0) pending.push_back(child);
  while (!pending.empty()) {
    Dwarf_Die die = pending.back();
    pending.pop_back();
    // The sibling goes below the children so that the children come first.
    Dwarf_Die sibling;
    rc = dwarf_siblingof(&die, &sibling);
    if (rc < 0) return dwarf_error("cannot read entry");
    if (rc == 0) pending.push_back(sibling);
    // Stopping returns success after the entries visited so far.
    const std::optional<bool> enter = visit(die);
    if (!enter) return {};
    if (*enter && dwarf_haschildren(&die)) {
      rc = dwarf_child(&die, &child);
      if (rc < 0) return dwarf_error("cannot read entry");
      if (rc == 0) pending.push_back(child);
    }
  }
  return {};
}

}  // namespace

struct LineContext::Impl {
  std::shared_ptr<const DwarfImage> image;
  std::vector<Unit> units;
  std::vector<AddressRange> ranges;  // by begin

  void read_functions(Unit& u) {
    // Set before the walk, so a walk that fails is not retried on later lookups.
    u.functions_read = true;
    size_t order = 0;
    // A unit whose entries cannot be read offers the functions found before the fault.
    (void)walk_children(u.root, [&](Dwarf_Die die) -> std::optional<bool> {
      if (dwarf_tag(&die) == DW_TAG_subprogram) {
        Dwarf_Addr base, start, end;
        ptrdiff_t off = 0;
        // dwarf_ranges covers both low/high pc and range lists; each nonempty range becomes its
        // own entry, and a read error just ends that function's ranges.
        while ((off = dwarf_ranges(&die, off, &base, &start, &end)) > 0)
          if (start < end) u.functions.push_back({start, end, order, die});
      }
      // order counts every visited entry, not only subprograms, so it follows depth-first
      // position.
      ++order;
      return true;
    });
    // The stable sort keeps functions with equal low addresses in depth-first order.
    std::stable_sort(u.functions.begin(), u.functions.end(),
                     [](const FunctionRange& a, const FunctionRange& b) { return a.low < b.low; });
  }

  const LineFileTable* files(Unit& u) {
    if (!u.files_read) {
      u.files_read = true;
      if (u.stmt_list) {
        // A failing line program leaves files empty for good, since files_read is already set.
        Result<LineFileTable> t = read_line_files(*image, *u.stmt_list, u.strings);
        if (t.ok()) u.files = std::move(*t);
      }
    }
    return u.files ? &*u.files : nullptr;
  }

  std::optional<std::string> file_path(Unit& u, uint64_t index) {
    const LineFileTable* t = files(u);
    if (!t) return std::nullopt;
    Result<std::string> p = line_file_path(*t, u.comp_dir, index);
    if (!p.ok()) return std::nullopt;
    return std::move(*p);
  }

  // The innermost function of the unit that holds `address`, or nothing.
  std::optional<Dwarf_Die> function_at(Unit& u, uint64_t address) {
    if (!u.functions_read) read_functions(u);
    const FunctionRange* best = nullptr;
    // Among ranges starting at or below the address, the holder latest in depth-first order wins.
    // E.g. a parent [0x100, 0x200) with order 3 and a nested [0x150, 0x180) with order 7: 0x160
    // gives the nested function, 0x190 the parent.
    for (const FunctionRange& f : u.functions) {
      if (f.low > address) break;
      if (address < f.high && (!best || f.order > best->order)) best = &f;
    }
    if (!best) return std::nullopt;
    return best->die;
  }

  std::vector<DwarfFrame> frames_in(Unit& u, uint64_t address, Dwarf_Die function) {
    // The chain of inlined calls that hold the address, outermost first.
    std::vector<Dwarf_Die> chain{function};
    for (;;) {
      std::optional<Dwarf_Die> inner;
      (void)walk_children(chain.back(), [&](Dwarf_Die die) -> std::optional<bool> {
        const int tag = dwarf_tag(&die);
        if (tag == DW_TAG_subprogram) return false;
        if (tag == DW_TAG_inlined_subroutine) {
          if (dwarf_haspc(&die, address) == 1) {
            inner = die;
            return std::nullopt;
          }
          return false;
        }
        return true;
      });
      // Each round descends one level, and the loop ends when no deeper inlined call holds the
      // address.
      if (!inner) break;
      chain.push_back(*inner);
    }

    std::vector<DwarfFrame> frames;
    // Frames are built from the end of the chain, so the innermost comes first.
    for (size_t i = chain.size(); i-- > 0;) {
      DwarfFrame f;
      if (std::optional<std::string> raw = raw_function_name(chain[i]))
        f.function = demangle_for_language(utf8_lossy(*raw), u.language);
      // The innermost frame takes its file and line from the line-table row for the address
      // itself.
      if (i + 1 == chain.size()) {
        if (Dwarf_Line* row = dwarf_getsrc_die(&u.root, address)) {
          int lineno = 0;
          if (dwarf_lineno(row, &lineno) == 0 && lineno > 0) f.line = uint64_t(lineno);
          Dwarf_Files* row_files = nullptr;
          size_t index = 0;
          // Only the row's file index is used; the path comes from this unit's own file table
          // through file_path.
          if (dwarf_line_file(row, &row_files, &index) == 0) f.file = file_path(u, index);
        }
      } else {
        // An outer frame takes the call-site attributes of the next inner inlined entry, which
        // place that call inside this frame's function.
        Dwarf_Die& call = chain[i + 1];
        if (std::optional<uint64_t> file = own_constant_attribute(&call, DW_AT_call_file))
          f.file = file_path(u, *file);
        if (std::optional<uint64_t> line = own_constant_attribute(&call, DW_AT_call_line); line && *line)
          f.line = *line;
      }
      frames.push_back(std::move(f));
    }
    return frames;
  }
};

LineContext::LineContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LineContext::~LineContext() = default;

Result<std::unique_ptr<LineContext>> LineContext::create(std::shared_ptr<const DwarfImage> image) {
  auto impl = std::make_unique<Impl>();
  impl->image = std::move(image);
  Dwarf* dbg = impl->image->dwarf();
  if (dbg) {
    // Maps each recorded unit root's section offset to its index, so aranges entries can name
    // their unit.
    std::unordered_map<Dwarf_Off, size_t> by_root;
    Dwarf_Off off = 0, next = 0;
    size_t header = 0;
    int rc;
    while ((rc = dwarf_next_unit(dbg, off, &next, &header, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr)) == 0) {
      Unit u;
      if (!dwarf_offdie(dbg, off + header, &u.root)) return dwarf_error("cannot read unit root entry");
      const int tag = dwarf_tag(&u.root);
      // off advances before the tag check, so skipped units do not stall the loop.
      off = next;
      // Roots other than compile or partial units are skipped; only an unreadable root is an
      // error.
      if (tag != DW_TAG_compile_unit && tag != DW_TAG_partial_unit) {
        if (tag == DW_TAG_invalid) return dwarf_error("cannot read unit root entry");
        continue;
      }
      // A negative dwarf_srclang result means no language is known.
      if (const int lang = dwarf_srclang(&u.root); lang >= 0) u.language = uint16_t(lang);
      u.comp_dir = own_string_attribute(&u.root, DW_AT_comp_dir);
      u.strings.unit_name = own_string_attribute(&u.root, DW_AT_name);
      if (auto base = own_constant_attribute(&u.root, DW_AT_str_offsets_base)) u.strings.str_offsets_base = *base;
      Dwarf_Attribute attr;
      Dwarf_Word stmt = 0;
      if (dwarf_attr(&u.root, DW_AT_stmt_list, &attr) && dwarf_formudata(&attr, &stmt) == 0) u.stmt_list = stmt;

      const size_t index = impl->units.size();
      Dwarf_Addr base, start, end;
      ptrdiff_t r = 0;
      while ((r = dwarf_ranges(&u.root, r, &base, &start, &end)) > 0)
        if (start < end) impl->ranges.push_back({start, end, index});
      if (r < 0) return dwarf_error("cannot read unit address ranges");
      by_root.emplace(dwarf_dieoffset(&u.root), index);
      impl->units.push_back(u);
    }
    if (rc < 0) return dwarf_error("cannot read unit header");

    // The aranges table is read only when that section has contents; entries naming no recorded
    // unit, or of zero length, are ignored.
    if (!impl->image->section(DebugSection::Aranges).empty()) {
      Dwarf_Aranges* aranges = nullptr;
      size_t count = 0;
      if (dwarf_getaranges(dbg, &aranges, &count) != 0) return dwarf_error("cannot read address-range table");
      for (size_t i = 0; i < count; ++i) {
        Dwarf_Addr start = 0;
        Dwarf_Word length = 0;
        Dwarf_Off die = 0;
        if (dwarf_getarangeinfo(dwarf_onearange(aranges, i), &start, &length, &die) != 0)
          return dwarf_error("cannot read address-range table");
        auto it = by_root.find(die);
        // E.g. start 0x1000 with length 0x200 gives the range [0x1000, 0x1200).
        if (it != by_root.end() && length != 0) impl->ranges.push_back({start, start + length, it->second});
      }
    }
    // Sorting by begin lets find_frames stop at the first range that starts past the address.
    std::stable_sort(impl->ranges.begin(), impl->ranges.end(),
                     [](const AddressRange& a, const AddressRange& b) { return a.begin < b.begin; });
  }
  return std::unique_ptr<LineContext>(new LineContext(std::move(impl)));
}

Result<std::vector<DwarfFrame>> LineContext::find_frames(uint64_t address) const {
  // Each unit is collected once, even when several of its ranges hold the address.
  std::vector<size_t> candidates;
  for (const AddressRange& r : impl_->ranges) {
    if (r.begin > address) break;
    if (address < r.end && std::find(candidates.begin(), candidates.end(), r.unit) == candidates.end())
      candidates.push_back(r.unit);
  }
  // Units are tried in their order in ".debug_info", and the first unit with a function holding
  // the address gives the answer.
  std::sort(candidates.begin(), candidates.end());
  for (size_t i : candidates) {
    Unit& u = impl_->units[i];
    if (std::optional<Dwarf_Die> f = impl_->function_at(u, address)) return impl_->frames_in(u, address, *f);
  }
  // When no unit or function holds the address the result is an empty list, not an error.
  return std::vector<DwarfFrame>{};
}

}  // namespace ornix::profiler
