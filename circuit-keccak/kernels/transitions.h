// The transitions of the control-state machine: each settles columns 12 to 15 of a row
// from the previous row's state and counters (and the scratch columns 935 to 938 of the
// counted loops). The preflight has filled the same cells, so the witness's stores confirm
// them; in constraint mode every transition is a block under the previous row's flag.
#pragma once

#include "circuit-keccak/kernels/components.h"

namespace ornix::circuit::keccak::cpu::step {

using comp::state_check;

// Into `state`, keeping the round counter (the steps of one Keccak round).
template <class C>
void keep_round(C& c, uint32_t state) {
  state_check(c, state, 0, 0, [&] { return c.load(15, 1); });
}

// The two-way choice of a selector: the first arm under s, then the second under 1 - s.
template <class C, class A, class B>
void choose(C& c, const typename C::Val& s, A first, B second) {
  c.block(s, first);
  c.block(c.konst(1) - s, second);
}

// The transition out of control state k of the previous row.
template <class C>
void transition(C& c, int k) {
  const auto one = c.konst(1);
  auto carried = [&](size_t col) { return [&c, col] { return c.load(col, 1); }; };
  switch (k) {
    case 0:
      state_check(c, 0, 0, 0, 0);
      break;
    case 1:
      state_check(c, 9, 0, 0, 0);
      break;
    case 2:
      choose(
          c, c.load(13, 1), [&] { state_check(c, 4, 0, 0, 0); }, [&] { state_check(c, 2, 1, 0, 0); });
      break;
    case 3:
      state_check(c, 9, 1, 0, 0);
      break;
    case 4:
    case 5:
    case 6:
    case 7:
      keep_round(c, uint32_t(k + 1));
      break;
    case 8: {
      // End of a Keccak round: round 23 leads to the store of the state, others to the next round.
      const auto last = comp::zero_test(c, 935, 936, c.load(15, 1) - c.konst(23));
      choose(
          c, last, [&] { state_check(c, 3, 0, 0, 0); },
          [&] { state_check(c, 4, 0, 0, [&] { return c.load(15, 1) + one; }); });
      break;
    }
    case 9: {
      // Eight state-9 rows per SHA-256 block, counted in column 15; after the eighth, state 10.
      const auto done = comp::zero_test(c, 935, 936, c.load(15, 1) - c.konst(7));
      choose(
          c, done, [&] { state_check(c, 10, carried(13), carried(14), 0); },
          [&] { state_check(c, 9, carried(13), carried(14), [&] { return c.load(15, 1) + one; }); });
      break;
    }
    case 10: {
      // End of a SHA-256 block: the next block of the pass, the Keccak rounds after the input
      // pass, or after the output pass the next state's load or the done rows.
      const auto z = comp::zero_test(c, 936, 937, c.load(14, 1) - c.konst(3));
      const auto f = c.load(13, 1);
      const auto g = c.put(938, z * (one - f));
      c.block(one - z, [&] { state_check(c, 9, carried(13), [&] { return c.load(14, 1) + one; }, 0); });
      c.block(g, [&] { state_check(c, 2, 0, 0, 0); });
      c.block(z - g, [&] {
        const auto more = comp::bit(c, 935, c.extern_more_states());
        choose(
            c, more, [&] { state_check(c, 1, 0, 0, 0); }, [&] { state_check(c, 0, 0, 0, 0); });
      });
      break;
    }
    default:
      state_check(c, 1, 0, 0, 0);
      break;
  }
}

}  // namespace ornix::circuit::keccak::cpu::step
