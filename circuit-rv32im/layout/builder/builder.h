// The layout builder: turns a component description into a flat table of entries, each bound
// to one data column. Entries follow declaration order; columns follow one allocation rule,
// with a cursor that every mux arm restarts:
//  - hoisting: when a component starts, the shared argument regions of the muxes among its
//    members take the next columns, before any member;
//  - sequential registers: every other register takes the next column, sub-components inline;
//  - overlay: all arms of a mux start at the same column; the mux is as wide as its widest arm;
//  - argument binding: an argument entry inside a mux arm takes the next free shared slot of
//    its kind of the nearest enclosing mux that has a shared region; the slots an arm leaves
//    unused are appended to it in the region's order so that it can write their counts as
//    zero. The arms of an inner mux without a region each see the same free slots; an inner
//    mux's own region binds to free slots of the enclosing one when the mux is reached;
//  - a memory transaction outside a shared region puts its address column first; in a shared
//    slot the count comes first;
//  - a shared u16 slot may take its value from a transaction of its region (`U16OnLow`,
//    `U16OnHigh`): the slot allocates its count column only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "circuit-rv32im/layout/builder/node.h"
#include "common/error.h"

namespace ornix::rv32im::layout {

// The column of an entry that names none (padding).
inline constexpr uint16_t kNoColumn = 0xFFFF;

// One arm of one mux, for telling apart entries that may share a column.
struct MuxChoice {
  uint32_t mux = 0;
  uint32_t arm = 0;
};

enum class EntryRole : uint8_t {
  Register,        // a register or an argument entry the component writes
  ArgumentTable,   // the listing of a shared slot at the mux (never written)
  ZeroFill,        // a shared slot appended to an arm that leaves it unused
  Fixed,           // a stated column
  Pad,             // read and written by no step
};

struct Entry {
  uint16_t column = kNoColumn;
  uint32_t path = 0;        // index into Layout::paths
  uint32_t allocation = 0;  // the column allocation (register, argument entry, slot) it comes from
  uint8_t cell = 0;         // which column of that allocation
  uint8_t width = 1;        // columns the entry names from `column` (4 for an extension register)
  bool count_cell = false;  // the count cell of an argument entry
  bool term = false;        // ... of one the accumulation reads (private, or an argument table)
  bool alias = false;       // a cell stated to lie on another allocation's column
  EntryRole role = EntryRole::Register;
  std::vector<MuxChoice> choices;  // the mux arms the entry lies in, outermost first
};

struct Span {
  uint32_t first = 0;
  uint32_t count = 0;
};

struct Layout {
  std::vector<Entry> entries;
  std::vector<std::string> paths;       // component path of each distinct leaf
  std::map<std::string, Span> spans;    // every group, mux and arm path -> its entries
  uint16_t max_column = 0;
};

// Builds the layout of `root`, whose own private registers start at `first_column`. Fails when
// a group's entry count differs from its stated count or an argument entry finds no free slot.
Result<Layout> build_layout(const Node& root, uint16_t first_column);

// True when two entries lie in different arms of one mux, so that no row holds both.
bool exclusive(const Entry& a, const Entry& b);

}  // namespace ornix::rv32im::layout
