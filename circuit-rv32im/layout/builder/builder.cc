#include "circuit-rv32im/layout/builder/builder.h"

#include <algorithm>
#include <set>
#include <utility>

namespace ornix::rv32im::layout {

namespace {

// One shared argument slot of a mux: its kind, first column and allocation id, and for a u16
// slot on a transaction the column of its value.
struct Slot {
  ArgKind kind;
  uint16_t column;
  uint32_t allocation;
  uint16_t value = kNoColumn;
};

// The kind an argument entry must have to bind to a slot.
ArgKind binding_kind(ArgKind k) {
  return k == ArgKind::U16OnLow || k == ArgKind::U16OnHigh ? ArgKind::U16 : k;
}

// The shared region of a mux as one arm sees it.
struct Binding {
  const std::vector<Slot>* slots;
  std::vector<bool> used;
};

std::string join(const std::string& parent, const std::string& name) {
  if (name.empty()) return parent;
  return parent.empty() ? name : parent + "/" + name;
}

class Walker {
 public:
  explicit Walker(uint16_t first_column) : cursor_(first_column) {}

  Status walk(const Node& node, const std::string& parent) {
    // An unnamed node adds no level to the paths (the root, the Top step's major mux).
    const std::string path = join(parent, node.name);
    const uint32_t first = static_cast<uint32_t>(out_.entries.size());
    switch (node.kind) {
      case NodeKind::Reg: emit(path, take(1), fresh(), EntryRole::Register); break;
      case NodeKind::Ext: emit(path, take(4), fresh(), EntryRole::Register, kNoColumn, 4); break;
      case NodeKind::Fixed:
        emit(path, node.column, fresh(), EntryRole::Fixed, kNoColumn, node.width);
        out_.entries.back().alias = node.alias;
        break;
      case NodeKind::Pad:
        for (uint32_t i = 0; i < node.count; ++i) emit(path, kNoColumn, fresh(), EntryRole::Pad);
        break;
      case NodeKind::Table: break;  // placed by the enclosing component
      case NodeKind::ZeroCounts: ORNIX_TRY(walk_zero_counts(node, path)); break;
      case NodeKind::Arg: ORNIX_TRY(walk_arg(node, path)); break;
      case NodeKind::Group: ORNIX_TRY(walk_group(node, path)); break;
      case NodeKind::Mux: ORNIX_TRY(walk_mux(node, path)); break;
    }
    const uint32_t count = static_cast<uint32_t>(out_.entries.size()) - first;
    const bool spanned =
        node.kind == NodeKind::Group || node.kind == NodeKind::Mux ||
        node.kind == NodeKind::Pad || node.kind == NodeKind::ZeroCounts;
    if (spanned && !node.name.empty()) {
      if (out_.spans.count(path)) return Error("two components share the path " + path);
      out_.spans[path] = Span{first, count};
    }
    if (node.kind == NodeKind::Group && node.count != 0 && node.count != count)
      return Error(path + " spans " + std::to_string(count) + " entries, its shape says " +
                   std::to_string(node.count));
    return {};
  }

  Layout finish() { return std::move(out_); }

 private:
  uint16_t take(uint16_t n) {
    const uint16_t c = cursor_;
    cursor_ = static_cast<uint16_t>(cursor_ + n);
    out_.max_column = std::max<uint16_t>(out_.max_column, static_cast<uint16_t>(cursor_ - 1));
    return c;
  }
  uint32_t fresh() { return next_allocation_++; }

  void emit(const std::string& path, uint16_t column, uint32_t allocation, EntryRole role,
            uint16_t first_column = kNoColumn, uint8_t width = 1) {
    if (out_.paths.empty() || out_.paths.back() != path) out_.paths.push_back(path);
    Entry e;
    e.column = column;
    e.path = static_cast<uint32_t>(out_.paths.size() - 1);
    e.allocation = allocation;
    e.role = role;
    e.width = width;
    e.cell = first_column == kNoColumn ? 0 : static_cast<uint8_t>(column - first_column);
    e.choices = choices_;
    out_.entries.push_back(std::move(e));
  }

  // The entries of one argument entry whose columns start at `c`: count first, except that a
  // private transaction keeps its address column ahead of both entries.
  // Private entries and the argument table are what the accumulation reads (`term`); an
  // arm's bound entries and zero fill are the same slots again.
  void emit_arg(const std::string& path, const Slot& s, bool in_slot, EntryRole role, bool read = true) {
    const bool term =
        read && (role == EntryRole::ArgumentTable || (role == EntryRole::Register && !in_slot));
    const size_t first = out_.entries.size();
    emit_arg_cells(path, s, in_slot, role);
    for (size_t e : {first, first + 5}) {
      if (e == first + 5 && s.kind != ArgKind::Txn) break;
      out_.entries[e].count_cell = true;
      out_.entries[e].term = term;
    }
  }

  void emit_arg_cells(const std::string& path, const Slot& s, bool in_slot, EntryRole role) {
    const ArgKind kind = s.kind;
    const uint16_t c = s.column;
    const uint32_t allocation = s.allocation;
    if (s.value != kNoColumn) {
      emit(path, c, allocation, role, c);
      emit(path, s.value, allocation, role);
      out_.entries.back().cell = 1;
      out_.entries.back().alias = true;
      return;
    }
    if (kind != ArgKind::Txn) {
      for (uint16_t i = 0; i < arg_columns(kind); ++i) emit(path, c + i, allocation, role, c);
      return;
    }
    // Columns of the transaction, by role.
    uint16_t addr, prev, cur;
    if (in_slot) {
      prev = c;                       // count, addr, cycle, low, high
      addr = static_cast<uint16_t>(c + 1);
      cur = static_cast<uint16_t>(c + 5);  // count, cycle, low, high
    } else {
      addr = c;
      prev = static_cast<uint16_t>(c + 1);
      cur = static_cast<uint16_t>(c + 5);
    }
    const uint16_t prev_fields[5] = {prev, addr, static_cast<uint16_t>(prev + (in_slot ? 2 : 1)),
                                     static_cast<uint16_t>(prev + (in_slot ? 3 : 2)),
                                     static_cast<uint16_t>(prev + (in_slot ? 4 : 3))};
    const uint16_t cur_fields[5] = {cur, addr, static_cast<uint16_t>(cur + 1),
                                    static_cast<uint16_t>(cur + 2), static_cast<uint16_t>(cur + 3)};
    for (uint16_t f : prev_fields) emit(path, f, allocation, role, c);
    for (uint16_t f : cur_fields) emit(path, f, allocation, role, c);
  }

  // The next free slot of a kind in the innermost binding, marked used.
  const Slot* bind(ArgKind kind) {
    Binding& b = bindings_.back();
    for (size_t i = 0; i < b.slots->size(); ++i) {
      if (b.used[i] || binding_kind((*b.slots)[i].kind) != binding_kind(kind)) continue;
      b.used[i] = true;
      return &(*b.slots)[i];
    }
    return nullptr;
  }

  Status walk_arg(const Node& node, const std::string& path) {
    if (bindings_.empty()) {
      const uint16_t c = take(arg_columns(node.arg));
      emit_arg(path, Slot{node.arg, c, fresh()}, false, EntryRole::Register);
      return {};
    }
    const Slot* s = bind(node.arg);
    if (!s) return Error(path + ": no free shared argument slot of its kind");
    emit_arg(path, *s, true, EntryRole::Register);
    return {};
  }

  // Every free slot of the kind in the innermost region: its count cell alone, written 0.
  Status walk_zero_counts(const Node& node, const std::string& path) {
    if (bindings_.empty()) return Error(path + ": zero counts outside a shared region");
    Binding& b = bindings_.back();
    for (size_t i = 0; i < b.slots->size(); ++i) {
      const Slot& s = (*b.slots)[i];
      if (b.used[i] || binding_kind(s.kind) != binding_kind(node.arg)) continue;
      b.used[i] = true;
      emit(path, s.column, s.allocation, EntryRole::ZeroFill, s.column);
      out_.entries.back().count_cell = true;
    }
    return {};
  }

  // The columns of a region hoisted to the cursor, in the region's order. A u16 slot on a
  // transaction takes its value from the new low or high half of the region's transaction of
  // the same index.
  Status allocate_region(const Node& mux, const std::string& path, std::vector<Slot>& region) {
    std::vector<uint16_t> txns;
    size_t lows = 0, highs = 0;
    for (ArgKind k : mux.shared) {
      Slot s{k, take(arg_columns(k)), fresh()};
      if (k == ArgKind::Txn) txns.push_back(s.column);
      if (k == ArgKind::U16OnLow || k == ArgKind::U16OnHigh) {
        size_t& n = k == ArgKind::U16OnLow ? lows : highs;
        if (n >= txns.size()) return Error(path + ": a u16 slot on a transaction the region lacks");
        s.value = static_cast<uint16_t>(txns[n++] + (k == ArgKind::U16OnLow ? 7 : 8));
      }
      region.push_back(s);
    }
    return {};
  }

  Status walk_group(const Node& node, const std::string& path) {
    // Hoisting: the result records and shared regions of this component's muxes come first.
    // Inside an enclosing region a mux's region is bound to that region's slots instead, when
    // the mux is reached.
    std::set<std::string> placed_tables;
    for (const Node& m : node.members) {
      if (m.kind == NodeKind::Table) placed_tables.insert(m.name);
      if (m.kind != NodeKind::Mux || !bindings_.empty()) continue;
      if (m.record) take(m.record);
      if (m.shared.empty()) continue;
      ORNIX_TRY(allocate_region(m, join(path, m.name), regions_[&m]));
    }
    for (const Node& m : node.members) {
      if (m.kind == NodeKind::Mux && placed_tables.count(m.name)) explicit_tables_.insert(&m);
      if (m.kind == NodeKind::Table) {
        const Node* mux = nullptr;
        for (const Node& x : node.members)
          if (x.kind == NodeKind::Mux && x.name == m.name) mux = &x;
        if (!mux || !regions_.count(mux)) return Error(join(path, m.name) + ": no argument table to place");
        emit_table(*mux, join(path, m.name));
        continue;
      }
      ORNIX_TRY(walk(m, path));
    }
    for (const Node& m : node.members)
      if (m.kind == NodeKind::Mux && m.table_last) emit_table(m, join(path, m.name));
    return {};
  }

  // The listing of a region; the accumulation reads only that of the outermost region.
  void emit_table(const Node& mux, const std::string& path) {
    const bool read = !nested_regions_.count(&mux);
    for (const Slot& s : regions_.at(&mux))
      emit_arg(join(path, "argument table"), s, true, EntryRole::ArgumentTable, read);
  }

  Status walk_mux(const Node& node, const std::string& path) {
    const uint32_t id = next_mux_++;
    const std::vector<Slot>* region = nullptr;
    if (!node.shared.empty()) {
      if (!bindings_.empty()) {
        // A region inside an enclosing one: its slots are the enclosing region's next free ones.
        std::vector<Slot>& bound = regions_[&node];
        for (ArgKind k : node.shared) {
          const Slot* outer = bind(k);
          if (!outer) return Error(path + ": no free enclosing slot for its shared region");
          bound.push_back(*outer);
        }
        nested_regions_.insert(&node);
      }
      auto it = regions_.find(&node);
      if (it == regions_.end()) return Error(path + ": a mux with a shared region outside a component");
      region = &it->second;
      if (node.listed && !node.table_last && !explicit_tables_.count(&node)) emit_table(node, path);
    }
    // Without a region of its own, every arm binds from the same free slots of the enclosing
    // region; afterwards a slot counts as used when some arm used it.
    const bool inherits = !region && !bindings_.empty();
    std::vector<bool> before, after;
    if (inherits) before = after = bindings_.back().used;
    const uint16_t start = cursor_;
    uint16_t end = start;
    for (uint32_t a = 0; a < node.members.size(); ++a) {
      cursor_ = start;
      if (inherits) bindings_.back().used = before;
      choices_.push_back(MuxChoice{id, a});
      if (region) bindings_.push_back(Binding{region, std::vector<bool>(region->size(), false)});
      ORNIX_TRY(walk(node.members[a], path));
      if (region) {
        const std::string arm_path = join(path, node.members[a].name);
        const uint32_t arm_first = out_.spans[arm_path].first;
        append_zero_fill(join(arm_path, "zero fill"));
        out_.spans[arm_path].count = static_cast<uint32_t>(out_.entries.size()) - arm_first;
        bindings_.pop_back();
      }
      choices_.pop_back();
      if (inherits)
        for (size_t i = 0; i < after.size(); ++i) after[i] = after[i] || bindings_.back().used[i];
      end = std::max(end, cursor_);
    }
    if (inherits) bindings_.back().used = after;
    cursor_ = end;
    return {};
  }

  // The unused slots of the innermost region, in the region's order (its memory slots come
  // first wherever the layouts put memory and lookups in one region).
  void append_zero_fill(const std::string& path) {
    Binding& b = bindings_.back();
    for (size_t i = 0; i < b.slots->size(); ++i) {
      if (b.used[i]) continue;
      emit_arg(path, (*b.slots)[i], true, EntryRole::ZeroFill);
    }
  }

  uint16_t cursor_;
  uint32_t next_allocation_ = 0;
  uint32_t next_mux_ = 0;
  std::vector<MuxChoice> choices_;
  std::vector<Binding> bindings_;
  std::map<const Node*, std::vector<Slot>> regions_;
  std::set<const Node*> nested_regions_;
  std::set<const Node*> explicit_tables_;
  Layout out_;
};

}  // namespace

Result<Layout> build_layout(const Node& root, uint16_t first_column) {
  Walker w(first_column);
  ORNIX_TRY(w.walk(root, ""));
  return w.finish();
}

bool exclusive(const Entry& a, const Entry& b) {
  const size_t n = std::min(a.choices.size(), b.choices.size());
  for (size_t i = 0; i < n; ++i) {
    if (a.choices[i].mux != b.choices[i].mux) return false;
    if (a.choices[i].arm != b.choices[i].arm) return true;
  }
  return false;
}

}  // namespace ornix::rv32im::layout
