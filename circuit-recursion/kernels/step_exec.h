// The execution of one row of a recursion program, written once over a mode: in witness mode
// (witness_exec.h) it fills the row's data cells, the outputs and the row's write-once-memory
// accesses; in constraint mode (constraint_exec.h) it gives the row's constraint terms.
//
// The row's operation blocks are independent tests in a fixed order: the micro slots, the
// macro flags in column order, the four Poseidon2 operations, CHECKED_BYTES_EVAL; then the
// end of the row zero-fills the unused cells of macro and Poseidon2 rows and hands the
// row's memory accesses on.
#pragma once

#include <array>
#include <cstddef>

#include "circuit-recursion/kernels/macro_ops.h"
#include "circuit-recursion/kernels/micro_ops.h"
#include "circuit-recursion/kernels/poseidon2_rows.h"
#include "circuit-recursion/kernels/sha_rows.h"
#include "circuit-recursion/program/row_format.h"

namespace ornix::recursion {

// Data columns 5 to 49: nine five-cell entry groups.
inline constexpr size_t kEntryGroups = 9;

template <class X>
void macro_row(X& x) {
  using V = ValOf<X>;
  const V write_addr = x.code(kWriteAddr);
  x.block(x.code(kMacroWomInit), [] {});
  x.block(x.code(kMacroWomFini), [&] { macro_wom_fini(x, write_addr); });
  x.block(x.code(kMacroBitAndElem), [&] { macro_bit_and_elem(x, write_addr); });
  x.block(x.code(kMacroBitOpShorts), [&] { macro_bit_op_shorts(x, write_addr); });
  x.block(x.code(kMacroShaInit), [&] { macro_sha_init(x); });
  x.block(x.code(kMacroShaFini), [&] { macro_sha_fini(x); });
  x.block(x.code(kMacroShaLoad), [&] { macro_sha_load(x); });
  x.block(x.code(kMacroShaExpand), [&] { macro_sha_expand(x); });
  x.block(x.code(kMacroSetGlobal), [&] { macro_set_global(x); });
}

// The end of the row: zero fills (cells no term binds) and the memory accesses handed on.
template <class X>
void end_of_row(X& x, const std::array<ValOf<X>, 7>& sel) {
  const auto& [micro, macro, load, full, partial, output, checked] = sel;
  (void)full;
  (void)partial;
  auto fill = [&](size_t first, size_t last) {
    for (size_t c = first; c <= last; ++c) x.nondet(c, Fp::zero());
  };
  x.block(macro, [&] {
    for (size_t col : {kMacroNop, kMacroWomInit, kMacroWomFini, kMacroBitAndElem, kMacroBitOpShorts, kMacroSetGlobal})
      x.block(x.code(col), [&] { fill(5, 10); });
  });
  x.block(load, [&] { fill(45, 49); });
  x.block(output, [&] { fill(45, 49); });
  auto hand_groups = [&] {
    for (size_t g = 0; g < kEntryGroups; ++g) x.hand_wom(5 + 5 * g);
  };
  x.block(micro, hand_groups);
  x.block(macro, [&] {
    for (size_t col = kMacroBitAndElem; col <= kMacroSetGlobal; ++col)
      x.block(x.code(col), [&] {
        if (col <= kMacroBitOpShorts) {
          for (size_t e = 11; e <= 21; e += 5) x.hand_wom(e);
        } else if (col < kMacroSetGlobal) {
          x.hand_wom(11);
          x.hand_wom(16);
        } else {
          for (size_t e = 15; e <= 30; e += 5) x.hand_wom(e);
        }
      });
  });
  x.block(load, hand_groups);
  x.block(output, hand_groups);
  x.block(checked, [] {});
}

// One row: the operation blocks, then the end of the row.
template <class X>
void exec_row(X& x) {
  using V = ValOf<X>;
  std::array<V, 7> sel;
  sel[0] = x.code(kSelMicro);
  x.block(sel[0], [&] {
    const V write_addr = x.code(kWriteAddr);
    for (size_t s = 0; s < kMicroSlots; ++s) micro_slot(x, s, write_addr);
  });
  sel[1] = x.code(kSelMacro);
  x.block(sel[1], [&] { macro_row(x); });
  sel[2] = x.code(kSelPoseidon2Load);
  x.block(sel[2], [&] { poseidon2_load(x); });
  sel[3] = x.code(kSelPoseidon2Full);
  x.block(sel[3], [&] { poseidon2_full(x); });
  sel[4] = x.code(kSelPoseidon2Partial);
  x.block(sel[4], [&] { poseidon2_partial(x); });
  sel[5] = x.code(kSelPoseidon2Output);
  x.block(sel[5], [&] { poseidon2_output(x, x.code(kWriteAddr)); });
  sel[6] = x.code(kSelCheckedBytesEval);
  x.block(sel[6], [&] { checked_bytes_eval(x); });
  end_of_row(x, sel);
}

}  // namespace ornix::recursion
