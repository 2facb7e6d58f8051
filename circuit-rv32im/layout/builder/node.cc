/*
 * Builds the nodes of a layout description and gives the size of each argument kind. Every leaf
 * comes from one helper that sets only the kind and the name. Each typed constructor then fills
 * the fields its kind uses (arg; column, width and alias; count; or shared slots and arms) and
 * leaves every other field at its default. The repeat and slot helpers return plain vectors, which
 * descriptions splice into group members or mux slot lists. arg_entries and arg_columns size
 * argument entries and shared slots.
 */
#include "circuit-rv32im/layout/builder/node.h"

#include <utility>

#include "circuit-rv32im/layout/component_shapes.h"

namespace ornix::rv32im::layout {

namespace shapes = ornix::circuit::rv32im_v2::cpu::shapes;

// The entry counts come from the component shapes. The two derived u16 kinds count like any u16
// lookup, since only their value cell moves onto a transaction.
uint32_t arg_entries(ArgKind kind) {
  switch (kind) {
    case ArgKind::U8:
    case ArgKind::U16:
    case ArgKind::U16OnLow:
    case ArgKind::U16OnHigh: return shapes::kLookupArg;
    case ArgKind::Cycle: return shapes::kCycleArgEntry;
    case ArgKind::Mem: return shapes::kMemoryArgEntry;
    case ArgKind::Txn: return shapes::kMemoryIO;
  }
  // Reached only for a value outside the enumeration, which then counts as no entries.
  return 0;
}

uint16_t arg_columns(ArgKind kind) {
  switch (kind) {
    case ArgKind::U8:
    case ArgKind::U16:
    case ArgKind::Cycle: return 2;
    case ArgKind::Mem: return 5;
    // Two memory entries of five columns each take 5 + 5 - 1 = 9 columns, because the second
    // reuses the first's address column.
    case ArgKind::Txn: return 9;  // the address column serves both entries
    case ArgKind::U16OnLow:
    case ArgKind::U16OnHigh: return 1;  // the count; the value is a transaction's cell
  }
  // Same fallback as arg_entries for a value outside the enumeration.
  return 0;
}

namespace {

Node leaf(NodeKind kind, std::string name) {
  Node n;
  n.kind = kind;
  n.name = std::move(name);
  return n;
}

Node arg(ArgKind kind, std::string name) {
  Node n = leaf(NodeKind::Arg, std::move(name));
  n.arg = kind;
  return n;
}

}  // namespace

Node reg(std::string name) { return leaf(NodeKind::Reg, std::move(name)); }
Node ext(std::string name) { return leaf(NodeKind::Ext, std::move(name)); }
Node u8(std::string name) { return arg(ArgKind::U8, std::move(name)); }
Node u16(std::string name) { return arg(ArgKind::U16, std::move(name)); }
Node cycle_arg(std::string name) { return arg(ArgKind::Cycle, std::move(name)); }
Node mem_arg(std::string name) { return arg(ArgKind::Mem, std::move(name)); }
Node txn(std::string name) { return arg(ArgKind::Txn, std::move(name)); }

Node fixed(std::string name, uint16_t column) {
  Node n = leaf(NodeKind::Fixed, std::move(name));
  n.column = column;
  return n;
}

Node alias(std::string name, uint16_t column) {
  // An alias is a Fixed leaf with the flag set, so it keeps the stated column and a width of one.
  Node n = fixed(std::move(name), column);
  n.alias = true;
  return n;
}

Node fixed_ext(std::string name, uint16_t column) {
  Node n = fixed(std::move(name), column);
  // A width of 4 makes the single entry name the stated column and the three after it.
  n.width = 4;
  return n;
}

Node group(std::string name, std::vector<Node> members, uint32_t expected_entries) {
  Node n = leaf(NodeKind::Group, std::move(name));
  n.members = std::move(members);
  // Zero leaves the entry count unchecked.
  n.count = expected_entries;
  return n;
}

Node mux(std::string name, std::vector<ArgKind> shared, std::vector<Node> arms) {
  Node n = leaf(NodeKind::Mux, std::move(name));
  n.shared = std::move(shared);
  // The arms go in `members` just as a group's members do. The slot kinds keep the given order,
  // which is their column order.
  n.members = std::move(arms);
  return n;
}

Node mux_table_last(std::string name, std::vector<ArgKind> shared, std::vector<Node> arms) {
  Node n = mux(std::move(name), std::move(shared), std::move(arms));
  n.table_last = true;
  return n;
}

Node mux_unlisted(std::string name, std::vector<ArgKind> shared, std::vector<Node> arms) {
  Node n = mux(std::move(name), std::move(shared), std::move(arms));
  // Clearing `listed` means the region lists no argument table.
  n.listed = false;
  return n;
}

Node zero_counts(std::string name, ArgKind kind) {
  Node n = leaf(NodeKind::ZeroCounts, std::move(name));
  n.arg = kind;
  return n;
}

Node table_of(std::string mux_name) { return leaf(NodeKind::Table, std::move(mux_name)); }

Node pad(std::string name, uint32_t count) {
  Node n = leaf(NodeKind::Pad, std::move(name));
  n.count = count;
  return n;
}

std::vector<Node> regs(const std::string& name, uint32_t n) {
  std::vector<Node> out;
  // Each name gets its index appended: regs("x", 3) gives x0, x1, x2.
  for (uint32_t i = 0; i < n; ++i) out.push_back(reg(name + std::to_string(i)));
  return out;
}

std::vector<Node> copies(const Node& node, uint32_t n) {
  std::vector<Node> out;
  for (uint32_t i = 0; i < n; ++i) {
    // Each copy takes the whole subtree by value, and only the outer name gets the suffix, so the
    // members of every copy keep their names.
    out.push_back(node);
    out.back().name += std::to_string(i);
  }
  return out;
}

std::vector<ArgKind> slots(ArgKind kind, uint32_t n) { return std::vector<ArgKind>(n, kind); }

std::vector<ArgKind> concat(std::vector<std::vector<ArgKind>> parts) {
  std::vector<ArgKind> out;
  // Slots stay in part order, and then in their order within each part.
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace ornix::rv32im::layout
