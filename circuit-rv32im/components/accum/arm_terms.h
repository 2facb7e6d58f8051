// Which argument entries each major arm accumulates: for every arm, in the order of its
// sub-table of the Top layout, the kind and the sub-table entry of each entry's count cell
// (its field cells follow at the next entries). Entries shared by the alternatives of a mux
// are listed once; the mux arms' own references to them are not.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "circuit-rv32im/layout/top_layout_arms.h"

namespace ornix::circuit::rv32im_v2::components {

// The kinds of argument entry and their cells: U8 and U16 (count, value), Cycle (count,
// cycle), Mem (count, addr, cycle, dataLow, dataHigh).
enum class TermKind : uint8_t { U8, U16, Mem, Cycle };

inline constexpr uint32_t term_fields(TermKind k) { return k == TermKind::Mem ? 4 : 1; }

struct AccumTerm {
  TermKind kind;
  uint16_t entry;  // count cell, relative to the arm's first layout entry
};

namespace arm_terms_detail {

// `count` entries of one kind `stride` entries apart; a transaction run is `count` memory
// transactions ten entries apart, each the previous-access entry and five entries later the
// this-access entry.
struct Run {
  bool txn;
  TermKind kind;
  uint16_t entry;
  uint16_t count;
  uint16_t stride;
};
constexpr Run run(TermKind k, uint16_t entry, uint16_t count = 1, uint16_t stride = 2) {
  return {false, k, entry, count, stride};
}
constexpr Run txns(uint16_t entry, uint16_t count = 1) { return {true, TermKind::Mem, entry, count, 10}; }

template <size_t N>
constexpr std::array<AccumTerm, N> expand(std::initializer_list<Run> runs) {
  std::array<AccumTerm, N> out{};
  size_t n = 0;
  for (const Run& r : runs)
    for (uint16_t i = 0; i < r.count; ++i) {
      const uint16_t e = static_cast<uint16_t>(r.entry + i * r.stride);
      if (r.txn) {
        out.at(n++) = {TermKind::Mem, e};
        out.at(n++) = {TermKind::Mem, static_cast<uint16_t>(e + 5)};
      } else {
        out.at(n++) = {r.kind, e};
      }
    }
  if (n != N) throw "term count differs from the runs";  // not a constant expression: fails the build
  return out;
}

using enum TermKind;

// The three Misc arms lay out their entries alike.
inline constexpr auto kMisc = expand<25>({run(U16, 0, 4, 3), txns(15), run(Cycle, 25, 3), run(U16, 48, 2, 4),
                                          txns(54), run(Cycle, 64), txns(67, 2), run(Cycle, 87, 2),
                                          run(U16, 146, 5)});
inline constexpr auto kMul0 = expand<37>({run(Cycle, 0, 2), run(U16, 21, 2, 4), txns(27), run(Cycle, 37), txns(40, 2),
                                          run(Cycle, 60, 2), run(U16, 119, 6), run(U8, 131, 13), txns(546),
                                          run(Cycle, 556), run(U16, 558, 2, 3)});
inline constexpr auto kDiv0 = expand<47>({run(Cycle, 0, 2), run(U16, 21, 2, 4), txns(27), run(Cycle, 37), txns(40, 2),
                                          run(Cycle, 60, 2), run(U16, 119, 16), run(U8, 151, 13), txns(862),
                                          run(Cycle, 872), run(U16, 874, 2, 3)});
inline constexpr auto kMem0 = expand<26>({run(Cycle, 0, 2), run(U16, 21, 2, 4), txns(27), run(Cycle, 37), txns(39),
                                          run(Cycle, 49), run(U16, 52, 2, 3), run(U16, 60, 2, 4), txns(66),
                                          run(Cycle, 76), run(U8, 78, 3), run(U16, 84), txns(155), run(Cycle, 165),
                                          run(U16, 167, 2, 3)});
inline constexpr auto kMem1 = expand<29>({run(Cycle, 0, 2), run(U16, 21, 2, 4), txns(27), run(Cycle, 37), txns(40, 2),
                                          run(Cycle, 60, 2), run(U16, 119, 2, 3), run(U16, 127, 2, 4), txns(133),
                                          run(Cycle, 143), run(U8, 145, 4), txns(217), run(Cycle, 227),
                                          run(U16, 229, 2, 3)});
inline constexpr auto kControl0 = expand<58>({run(Cycle, 1819, 2), txns(1823, 8), run(Cycle, 1903, 8),
                                              run(U16, 1919, 16), run(U8, 1951, 16)});
inline constexpr auto kECall0 = expand<26>({run(Cycle, 3, 2), run(U16, 9, 2, 4), txns(15, 4), run(Cycle, 55, 4),
                                            run(U16, 63, 4), run(U8, 71, 4), run(U16, 664, 2, 3)});
inline constexpr auto kPoseidon0 =
    expand<52>({run(Cycle, 0, 2), txns(40, 8), run(Cycle, 120, 8), run(U16, 136, 24), run(U8, 184, 2)});
inline constexpr auto kPoseidon1 = expand<2>({run(Cycle, 0, 2)});
inline constexpr auto kSha0 = expand<17>({run(Cycle, 0, 2), txns(107, 5), run(Cycle, 157, 5)});
inline constexpr auto kBigInt0 =
    expand<42>({run(Cycle, 0, 2), txns(26, 6), run(Cycle, 86, 6), run(U8, 98, 18), run(U16, 134, 4)});

}  // namespace arm_terms_detail

struct ArmTerms {
  const char* name;
  uint32_t first;  // the arm's first entry in the Top layout
  std::span<const AccumTerm> terms;
};

inline constexpr uint32_t kMajorArms = 13;

// In selector order.
inline constexpr std::array<ArmTerms, kMajorArms> kArmTerms = {{
    {"Misc0", cpu::kMisc0LayoutFirst, arm_terms_detail::kMisc},
    {"Misc1", cpu::kMisc1LayoutFirst, arm_terms_detail::kMisc},
    {"Misc2", cpu::kMisc2LayoutFirst, arm_terms_detail::kMisc},
    {"Mul0", cpu::kMul0LayoutFirst, arm_terms_detail::kMul0},
    {"Div0", cpu::kDiv0LayoutFirst, arm_terms_detail::kDiv0},
    {"Mem0", cpu::kMem0LayoutFirst, arm_terms_detail::kMem0},
    {"Mem1", cpu::kMem1LayoutFirst, arm_terms_detail::kMem1},
    {"Control0", cpu::kControl0LayoutFirst, arm_terms_detail::kControl0},
    {"ECall0", cpu::kECall0LayoutFirst, arm_terms_detail::kECall0},
    {"Poseidon0", cpu::kPoseidon0LayoutFirst, arm_terms_detail::kPoseidon0},
    {"Poseidon1", cpu::kPoseidon1LayoutFirst, arm_terms_detail::kPoseidon1},
    {"Sha0", cpu::kSha0LayoutFirst, arm_terms_detail::kSha0},
    {"BigInt0", cpu::kBigInt0LayoutFirst, arm_terms_detail::kBigInt0},
}};

}  // namespace ornix::circuit::rv32im_v2::components
