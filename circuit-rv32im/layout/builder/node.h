// The declarative description of a component's layout: a tree of nodes in declaration order.
// Leaves are registers and argument entries; inner nodes are components (groups) and muxes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ornix::rv32im::layout {

// The kinds of argument entry. `Txn` is one memory transaction: two memory-argument entries
// (previous and current access) that share their address column. `U16OnLow` and `U16OnHigh`
// are shared u16 lookup slots whose value cell is the new low or high half of the region's
// transaction of the same index (the k-th such slot of a region on its k-th transaction); an
// argument binds to them as to any u16 slot.
enum class ArgKind : uint8_t { U8, U16, Cycle, Mem, Txn, U16OnLow, U16OnHigh };

enum class NodeKind : uint8_t {
  Reg,      // one entry, one column
  Ext,      // one entry naming four consecutive columns
  Arg,      // an argument entry of `arg` kind
  Fixed,    // one entry on a stated column (a record cell, or an alias the allocation rule
            // cannot produce)
  Table,    // the place of the argument table of the sibling mux named `name`
  Group,    // a component: its members in declaration order
  Mux,      // alternatives over the same columns, with an optional shared argument region
  ZeroCounts,  // the count cell alone of every free shared slot of `arg`'s lookup kind, written 0
  Pad,      // `count` entries that no step reads or writes (a stated extent longer than the
            // component), without a column
};

struct Node {
  NodeKind kind = NodeKind::Reg;
  std::string name;
  ArgKind arg = ArgKind::U8;
  uint16_t column = 0;             // Fixed
  uint8_t width = 1;               // Fixed: columns the entry names (4 for an extension register)
  bool alias = false;              // Fixed: the stated column is one the rule allocates to another entry
  uint32_t count = 0;              // Group: expected entry count (0: unchecked); Pad: count
  std::vector<Node> members;       // Group: members; Mux: arms (each a Group)
  std::vector<ArgKind> shared;     // Mux: the shared argument slots, in column order
  bool table_last = false;         // Mux: its argument table ends the enclosing component
  bool listed = true;              // Mux: its shared region has an argument table
  uint16_t record = 0;             // Mux: columns of a result record hoisted before its region
};

// Entries of one argument entry of a kind (count cell first).
uint32_t arg_entries(ArgKind kind);
// Columns one argument entry of a kind occupies.
uint16_t arg_columns(ArgKind kind);

// Constructors, so that descriptions read like the component lists they come from.
Node reg(std::string name);
Node ext(std::string name);
Node u8(std::string name);
Node u16(std::string name);
Node cycle_arg(std::string name);
Node mem_arg(std::string name);
Node txn(std::string name);
Node fixed(std::string name, uint16_t column);
// A listed alias: an entry on a stated column that the allocation rule gives another entry of
// the same component.
Node alias(std::string name, uint16_t column);
// An extension register on the four stated columns from `column`.
Node fixed_ext(std::string name, uint16_t column);
Node group(std::string name, std::vector<Node> members, uint32_t expected_entries = 0);
Node mux(std::string name, std::vector<ArgKind> shared, std::vector<Node> arms);
// The same with the argument table listed at the end of the enclosing component.
Node mux_table_last(std::string name, std::vector<ArgKind> shared, std::vector<Node> arms);
// The same with a region that lists no argument table (a region inside an enclosing one).
Node mux_unlisted(std::string name, std::vector<ArgKind> shared, std::vector<Node> arms);
// The count cells of the free shared slots of a lookup kind, each its own entry.
Node zero_counts(std::string name, ArgKind kind);
// The place of the argument table of the sibling mux `mux_name` (which then lists none itself).
Node table_of(std::string mux_name);
Node pad(std::string name, uint32_t count);

// Repeats: `n` copies of a register or of a node, named name0, name1, ...
std::vector<Node> regs(const std::string& name, uint32_t n);
std::vector<Node> copies(const Node& node, uint32_t n);
// Slot lists: `n` slots of one kind.
std::vector<ArgKind> slots(ArgKind kind, uint32_t n);
std::vector<ArgKind> concat(std::vector<std::vector<ArgKind>> parts);

}  // namespace ornix::rv32im::layout
