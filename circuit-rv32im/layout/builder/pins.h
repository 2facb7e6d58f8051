// The pins: every absolute statement about the layout that the circuit's documentation makes
// (head entries, arm starts, member ranges, argument tables, column lists, zero-fill lists).
// The builder's result must reproduce each one; a pin it misses fails the build. Each pin is
// tagged with the arm and item it comes from.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "circuit-rv32im/layout/builder/builder.h"

namespace ornix::rv32im::layout {

// Entries `offset`, `offset + 1`, ... of the component at `path` ("" for the whole table) lie
// on `columns`, in order.
struct ColumnPin {
  std::string source;
  std::string path;
  uint32_t offset = 0;
  std::vector<uint16_t> columns;
};

// The component at `path` starts `first` entries after the start of `parent` ("" for the
// whole table) and spans `count` entries (0: not stated).
struct SpanPin {
  std::string source;
  std::string path;
  std::string parent;
  uint32_t first = 0;
  uint32_t count = 0;
};

// The entries of the component at `path` use exactly the columns of the ranges (inclusive).
struct CoverPin {
  std::string source;
  std::string path;
  uint16_t low = 0;
  uint16_t high = 0;
  std::vector<std::pair<uint16_t, uint16_t>> more = {};  // further ranges
};

// The arm at `path` zero-fills the slots whose count cells lie on `counts`, in this order.
struct ZeroFillPin {
  std::string source;
  std::string path;
  std::vector<uint16_t> counts;
};

// The argument entries the accumulation reads for the arm at `path` (private entries and the
// argument tables of shared regions), in entry order: count cell then field cells, and where
// stated the entry of the count cell within the arm.
struct TermsPin {
  struct Term {
    int64_t entry = -1;  // -1: not stated
    std::vector<uint16_t> columns;
  };
  std::string source;
  std::string path;
  std::vector<Term> terms;
};

struct PinTable {
  std::vector<ColumnPin> columns;
  std::vector<SpanPin> spans;
  std::vector<CoverPin> covers;
  std::vector<ZeroFillPin> zero_fills;
  std::vector<TermsPin> terms;

  void add(const PinTable& other);
};

// Every pin of the Top layout.
PinTable top_pins();

// The pins that `layout` misses, each as one line naming the pin's source.
std::vector<std::string> check_pins(const Layout& layout, const PinTable& pins);

// Shorthand for the column lists of the pins.
std::vector<uint16_t> column_range(uint16_t low, uint16_t high);

// Pin groups per arm.
PinTable top_head_pins();
PinTable mem_pins();
PinTable misc_pins();
PinTable muldiv_pins();
PinTable control_pins();
PinTable ecall_pins();
PinTable poseidon0_pins();
PinTable poseidon1_pins();
PinTable sha0_pins();
// The columns of a Poseidon2 state record: 35 registers from 29, the extension register at 64.
std::vector<uint16_t> poseidon_state_columns();
PinTable bigint_pins();

}  // namespace ornix::rv32im::layout
