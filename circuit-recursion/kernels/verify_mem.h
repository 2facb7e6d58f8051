// The memory verification of a row, written once over a mode: each row takes its share of
// the address-sorted list of all memory accesses into its sorted places (the last always
// data 0 to 4), and the sorted places continue one sequence from the row before: addresses
// step by 0 or 1, and equal addresses carry equal values. WOM_INIT starts the sequence at
// zero, the Poseidon2 rows that touch no memory carry it on, WOM_FINI compares its own entry
// with its end.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "circuit-recursion/kernels/row_values.h"
#include "circuit-recursion/program/row_format.h"

namespace ornix::recursion {

namespace wom {

inline constexpr char kStepFailure[] = "eqz failed at: qalgen/circuit/recursion/wom:74";
inline constexpr char kLaneFailure[] = "eqz failed at: qalgen/circuit/recursion/wom:78";

template <class X>
using Row = std::array<ValOf<X>, 5>;

template <class X>
Row<X> row_at(X& x, size_t col, size_t back = 0) {
  Row<X> r;
  for (size_t i = 0; i < 5; ++i) r[i] = x.cell(col + i, back);
  return r;
}

// From a to b the address steps by 0 or 1; a step of 0 keeps the value.
template <class X>
void transition(X& x, const Row<X>& a, const Row<X>& b) {
  const ValOf<X> s = b[0] - a[0];
  const ValOf<X> one = x.konst(1);
  x.check(s * (one - s), kStepFailure);
  x.block(one - s, [&] {
    for (size_t l = 1; l < 5; ++l) x.check(a[l] - b[l], kLaneFailure);
  });
}

// Reads the row's share back into the places, then checks the sequence through them.
template <class X>
void sorted_places(X& x, std::initializer_list<size_t> places) {
  for (size_t col : places) {
    const std::array<Fp, 5> e = x.wom_read_back();
    for (size_t i = 0; i < 5; ++i) x.nondet(col + i, e[i]);
  }
  Row<X> a = row_at(x, 0, 1);
  for (size_t col : places) {
    const Row<X> b = row_at(x, col);
    transition(x, a, b);
    a = b;
  }
}

template <class X>
void nine_places(X& x) {
  sorted_places(x, {50, 55, 60, 65, 70, 75, 80, 85, 0});
}

template <class X>
void carry(X& x) {
  for (size_t i = 0; i < 5; ++i) x.reg(i, x.cell(i, 1));
}

}  // namespace wom

template <class X>
void verify_mem_row(X& x) {
  using namespace wom;
  x.shared_block(SharedChain::kSortedNine, x.code(kSelMicro), [&] { nine_places(x); });
  x.block(x.code(kSelMacro), [&] {
    x.block(x.code(kMacroWomInit), [&] {
      for (size_t i = 0; i < 5; ++i) x.zero(i);
    });
    x.block(x.code(kMacroWomFini), [&] { transition(x, row_at(x, 0, 1), row_at(x, 11)); });
    for (size_t col : {kMacroBitAndElem, kMacroBitOpShorts})
      x.shared_block(SharedChain::kSortedThree, x.code(col), [&] { sorted_places(x, {26, 31, 0}); });
    for (size_t col : {kMacroShaInit, kMacroShaFini, kMacroShaLoad, kMacroShaExpand})
      x.shared_block(SharedChain::kSortedTwo, x.code(col), [&] { sorted_places(x, {21, 0}); });
    x.block(x.code(kMacroSetGlobal), [&] { sorted_places(x, {35, 40, 45, 0}); });
  });
  x.shared_block(SharedChain::kSortedNine, x.code(kSelPoseidon2Load), [&] { nine_places(x); });
  x.shared_block(SharedChain::kCarry, x.code(kSelPoseidon2Full), [&] { carry(x); });
  x.shared_block(SharedChain::kCarry, x.code(kSelPoseidon2Partial), [&] { carry(x); });
  x.shared_block(SharedChain::kSortedNine, x.code(kSelPoseidon2Output), [&] { nine_places(x); });
  x.block(x.code(kSelCheckedBytesEval), [&] { sorted_places(x, {15, 0}); });
}

}  // namespace ornix::recursion
