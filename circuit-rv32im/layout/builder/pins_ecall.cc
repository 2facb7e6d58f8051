// Pins of the ECall0 arm: its member entries, the minors' extents and zero fill, the argument
// terms of its accumulation and the columns its constraint chain names.
#include "circuit-rv32im/layout/builder/pins.h"

#include <initializer_list>

namespace ornix::rv32im::layout {

namespace {

constexpr uint16_t kTxn = 29;     // memory transaction g on 29 + 9g .. 37 + 9g
// The accumulation walks twelve pairs from here: k 0..3 are the cycle lookups, k 4..7 land on the
// u16 pairs at 73..80, and k 8..11 land on the u8 pairs at 81..88.
constexpr uint16_t kCycle = 65;   // its cycle-table lookup on 65 + 2g, 66 + 2g
constexpr uint16_t kU16 = 73;     // u16 lookup pair k on 73 + 2k, 74 + 2k

// The twelve entries of a memory read or write through transaction g.
std::vector<uint16_t> access(uint16_t g) {
  // For g = 1, b is 38 and e is 67, which gives 38..43, 39 again, 44..46, then 67 and 68. The
  // second column repeats because both accumulation terms of a transaction read it.
  const uint16_t b = kTxn + 9 * g;
  const uint16_t e = kCycle + 2 * g;
  return {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3), uint16_t(b + 4), uint16_t(b + 5),
          uint16_t(b + 1), uint16_t(b + 6), uint16_t(b + 7), uint16_t(b + 8), e, uint16_t(e + 1)};
}

// Two consecutive columns of slot k from base; pair(kU16, 2) is {77, 78}.
std::vector<uint16_t> pair(uint16_t base, uint16_t k) { return {uint16_t(base + 2 * k), uint16_t(base + 2 * k + 1)}; }

std::vector<uint16_t> cat(std::initializer_list<std::vector<uint16_t>> parts) {
  std::vector<uint16_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A quarter-and-low-bits decomposition: its u16 lookup pair, then eight registers from `first`.
std::vector<uint16_t> decompose(uint16_t lookup, uint16_t first) {
  // decompose(2, 104) gives 77, 78, then 104 through 111.
  return cat({pair(kU16, lookup), column_range(first, static_cast<uint16_t>(first + 7))});
}

}  // namespace

PinTable ecall_pins() {
  PinTable t;
  const std::string members = "ECall0 layout";
  t.columns.push_back({members + ": output registers, cycle table, pc", "ECall0", 0, column_range(89, 103)});
  // These spans tile entries 3..653 with no gaps: the cycle table is 3..6 and the pc is 7..14. The
  // minor block then starts at 15 and runs 639 entries to 654, where the next-state span begins.
  t.spans.push_back({members + ": cycle table", "ECall0/cycle table", "ECall0", 3, 4});
  t.spans.push_back({members + ": pc decomposition", "ECall0/pc", "ECall0", 7, 8});
  t.spans.push_back({members + ": shared block and arms", "ECall0/minor", "ECall0", 15, 639});
  struct Minor {
    const char* name;
    uint32_t first, entries, component;
    std::vector<uint16_t> fill;
  };
  // Columns 47, 52, 56 and 61 are b and b + 5 of transactions 2 and 3, the leading columns of
  // their two accumulation terms.
  const std::vector<uint16_t> idle_txn = {47, 52, 56, 61};
  const std::vector<uint16_t> all_u16 = {73, 75, 77, 79};
  const std::vector<uint16_t> all_u8 = {81, 83, 85, 87};
  // The leading column of each lookup pair a minor without transactions 2 and 3 leaves unused:
  // cycle lookups 2 and 3, then all four u16 and all four u8 pairs.
  const std::vector<uint16_t> idle_lookups = cat({{69, 71}, all_u16, all_u8});
  // This adds b and b + 5 of transactions 0 and 1 and cycle lookups 0 and 1, so every transaction
  // and lookup pair is filled.
  const std::vector<uint16_t> no_slot = cat({{29, 34, 38, 43}, idle_txn, {65, 67, 69, 71}, all_u16, all_u8});
  // Each minor starts where the previous one ends: 79 + 70 = 149, 149 + 64 = 213, and so on up to
  // 590 + 64 = 654. Each fill lists the leading columns of exactly those transactions and lookup
  // pairs that the minor's constraint columns below leave unused.
  const Minor minors[] = {
      {"MachineECall", 79, 70, 30, cat({idle_txn, idle_lookups})},
      {"ECallTerminate", 149, 64, 24, cat({idle_txn, idle_lookups})},
      {"ECallHostReadSetup", 213, 82, 74, all_u8},
      {"ECallHostWrite", 295, 64, 52, cat({{77, 79}, all_u8})},
      {"ECallHostReadBytes", 359, 80, 50, cat({idle_txn, {69, 71, 75, 77, 79}})},
      {"ECallHostReadWords", 439, 87, 75, cat({{77, 79}, all_u8})},
      {"illegal6", 526, 64, 0, no_slot},
      {"illegal7", 590, 64, 0, no_slot},
  };
  for (const Minor& m : minors) {
    // Both the span and the fill use this path string, and the constraint-column pins below build
    // the same strings, so all of them name one minor.
    const std::string path = std::string("ECall0/minor/") + m.name;
    t.spans.push_back({members + ": minor " + m.name, path, "ECall0", m.first, m.entries});
    t.zero_fills.push_back({members + ": spare slots of " + m.name, path, m.fill});
  }
  t.spans.push_back({members + ": next-state tests", "ECall0/next state is 4", "ECall0", 654, 2});
  // Sixteen columns, 127..142, anchored at 654, where the next-state span starts. The terms at
  // entries 664 and 667 read 137..141 from this range.
  t.columns.push_back({members + ": next-state tests and next pc", "ECall0", 654, column_range(127, 142)});

  using T = TermsPin::Term;
  // These are the output-register, cycle-table and pc pairs, all inside the member columns
  // 89..103.
  std::vector<T> terms = {T{3, {92, 93}}, T{5, {94, 95}}, T{9, {98, 99}}, T{13, {102, 103}}};
  for (uint16_t g = 0; g < 4; ++g) {
    const uint16_t b = kTxn + 9 * g;
    // For g = 0 this gives entry 15 with 29..33 and entry 20 with 34, 30, 35, 36, 37. Entries step
    // by ten, so g = 3 ends at entry 50.
    terms.push_back(T{15 + 10 * g, {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3), uint16_t(b + 4)}});
    terms.push_back(T{20 + 10 * g, {uint16_t(b + 5), uint16_t(b + 1), uint16_t(b + 6), uint16_t(b + 7), uint16_t(b + 8)}});
  }
  // Twelve pairs from 65 cover columns 65..88 at entries 55, 57, ..., 77.
  for (uint16_t k = 0; k < 12; ++k) terms.push_back(T{55 + 2 * k, pair(kCycle, k)});
  terms.push_back(T{664, {137, 138}});
  terms.push_back(T{667, {140, 141}});
  t.terms.push_back({"ECall0 accumulation terms", "ECall0", terms});

  const std::string chain = "ECall0 constraint columns";
  const std::string minor = "ECall0/minor/";
  // For every minor, its column list plus its zero fill covers each transaction and lookup pair
  // exactly once.
  t.columns.push_back({chain + ": MachineECall", minor + "MachineECall", 0, cat({access(0), access(1), column_range(104, 109)})});
  t.columns.push_back({chain + ": ECallTerminate", minor + "ECallTerminate", 0, cat({access(0), access(1)})});
  // host uses all four transactions and u16 pairs 0 and 1. ReadSetup adds pairs 2 and 3 through
  // its two decompositions, so it fills only the u8 pairs.
  const std::vector<uint16_t> host = cat({access(0), access(1), access(2), pair(kU16, 0), pair(kU16, 1), access(3)});
  t.columns.push_back({chain + ": ECallHostReadSetup", minor + "ECallHostReadSetup", 0,
                       cat({host, decompose(2, 104), decompose(3, 112), {120, 121}})});
  t.columns.push_back({chain + ": ECallHostWrite", minor + "ECallHostWrite", 0, host});
  t.columns.push_back({chain + ": ECallHostReadBytes", minor + "ECallHostReadBytes", 0,
                       cat({decompose(0, 104), column_range(112, 119), access(0), access(1), column_range(81, 88)})});
  // The two decompositions occupy u16 pairs 0 and 1, which is why the ReadWords fill names 77 and
  // 79.
  std::vector<uint16_t> words = cat({decompose(0, 104), decompose(1, 112)});
  // cat rebuilds words on each pass, producing 120, access(0), 121, access(1), and so on up to
  // access(3) after the decompositions.
  for (uint16_t n = 0; n < 4; ++n) words = cat({words, {uint16_t(120 + n)}, access(n)});
  t.columns.push_back({chain + ": ECallHostReadWords", minor + "ECallHostReadWords", 0,
                       cat({words, {124, 125, 126}})});
  return t;
}

}  // namespace ornix::rv32im::layout
