// The transitions of the control-state machine: each settles columns 12 to 15 of a row
// from the previous row's state and counters (and the scratch columns 935 to 938 of the
// counted loops). The preflight has filled the same cells, so the stores confirm them.
#include "circuit-keccak/kernels/components.h"
#include "circuit-keccak/kernels/externs.h"
#include "circuit-keccak/kernels/row.h"
#include "circuit-keccak/kernels/steps.h"

namespace ornix::circuit::keccak::cpu {

using comp::nonzero;
using comp::state_check;

namespace {

constexpr Val kZero = Val();
constexpr Val kOne = Val::one();

// Into `state`, keeping the round counter (the steps of one Keccak round).
void keep_round(Row& r, uint32_t state) {
  r.store(12, Val(state));
  r.store(13, kZero);
  r.store(14, kZero);
  r.store(15, r.load(15, 1));
}

// The two-way choice of a selector: the first arm when s is nonzero, then the second when
// 1 - s is; both tests are always made.
template <class A, class B>
void choose(Val s, A first, B second) {
  if (nonzero(s)) first();
  if (nonzero(kOne - s)) second();
}

}  // namespace

void keccak_transition_from_state_0(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  state_check(r, 0, kZero, kZero, kZero);
}

void keccak_transition_from_state_1(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  state_check(r, 9, kZero, kZero, kZero);
}

void keccak_transition_from_state_2(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  choose(
      r.load(13, 1), [&] { state_check(r, 4, kZero, kZero, kZero); },
      [&] { state_check(r, 2, kOne, kZero, kZero); });
}

void keccak_transition_from_state_3(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  state_check(r, 9, kOne, kZero, kZero);
}

void keccak_transition_from_state_4(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  keep_round(r, 5);
}
void keccak_transition_from_state_5(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  keep_round(r, 6);
}
void keccak_transition_from_state_6(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  keep_round(r, 7);
}
void keccak_transition_from_state_7(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  keep_round(r, 8);
}

// End of a Keccak round: round 23 leads to the store of the state, others to the next round.
void keccak_transition_from_state_8(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  const Val v = r.load(15, 1);
  const Val last = comp::zero_test(r, 935, 936, v - Val(23));
  choose(
      last, [&] { state_check(r, 3, kZero, kZero, kZero); },
      [&] {
        r.store(12, Val(4));
        r.store(13, kZero);
        r.store(14, kZero);
        r.store(15, r.load(15, 1) + kOne);
      });
}

// Eight state-9 rows per SHA-256 block, counted in column 15; after the eighth, state 10.
void keccak_transition_from_state_9(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  const Val q = r.load(15, 1);
  const Val done = comp::zero_test(r, 935, 936, q - Val(7));
  auto carry_pass_and_block = [&](uint32_t state) {
    r.store(12, Val(state));
    r.store(13, r.load(13, 1));
    r.store(14, r.load(14, 1));
  };
  choose(
      done,
      [&] {
        carry_pass_and_block(10);
        r.store(15, kZero);
      },
      [&] {
        carry_pass_and_block(9);
        r.store(15, r.load(15, 1) + kOne);
      });
}

// End of a SHA-256 block: the next block of the pass, the Keccak rounds after the input
// pass, or after the output pass the next state's load or the done rows.
void keccak_transition_from_state_10(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  const Val d = r.load(14, 1) - Val(3);
  const Val z = comp::zero_test(r, 936, 937, d);
  const Val f = r.load(13, 1);
  const Val g = r.put(938, z * (kOne - f));
  const Val s1 = kOne - z, s2 = g, s3 = (kOne - (kOne - z)) - g;
  if (nonzero(s1)) {
    r.store(12, Val(9));
    r.store(13, r.load(13, 1));
    r.store(14, r.load(14, 1) + kOne);
    r.store(15, kZero);
  }
  if (nonzero(s2)) state_check(r, 2, kZero, kZero, kZero);
  if (nonzero(s3)) {
    const Val more = r.put(935, keccak_extern_more_states(ctx));
    choose(
        more, [&] { state_check(r, 1, kZero, kZero, kZero); },
        [&] { state_check(r, 0, kZero, kZero, kZero); });
  }
}

void keccak_transition_from_state_11(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  state_check(r, 1, kZero, kZero, kZero);
}

}  // namespace ornix::circuit::keccak::cpu
