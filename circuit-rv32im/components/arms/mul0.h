// The Mul0 arm: SLL, SLLI, MUL, MULH, MULHSU and MULHU through the multiplier; minors 6 and 7
// are illegal. Entries: cycle table 0, input 4, argument table 119 (never written), the minor
// layouts from 157, WriteRd 543, next pc 558.
#pragma once

#include "circuit-rv32im/components/arms/arm_contract.h"
#include "circuit-rv32im/components/inst_mul.h"

namespace ornix::circuit::rv32im_v2::components {

namespace mul0_detail {

// Entries are offsets from the arm's layout l; every component below is placed at l plus one of
// these.
inline constexpr size_t kCycleTable = 0, kInput = 4, kWriteRd = 543, kNextPc = 558;
// Each minor's first entry. Successive entries are 57 apart for SLL and SLLI, 49 apart for the
// four multiplies and 38 apart for the first illegal minor.
inline constexpr size_t kSLL = 157, kSLLI = 214, kMUL = 271, kMULH = 320, kMULHSU = 369, kMULHU = 418,
                        kIllegal6 = 467, kIllegal7 = 505;
// The multiply arms leave the pair after their 47 cells (columns 39, 40) unused.
inline constexpr size_t kMultiplyFill = 47;
// The illegal arms carry all nineteen shared pairs.
inline constexpr size_t kSharedPairs = 19;
// One location string serves every zero fill of this arm, for the shift, multiply and illegal
// minors alike.
inline constexpr const char* kFill = "Mul0(qalgen/circuit/rv32im/v2/dsl/inst_mul.qal:25)";
// Indexed by k in illegal(k, entry): element 0 belongs to minor 6 and element 1 to minor 7.
inline constexpr const char* kIllegalLoc[2] = {
    "loc(callsite( IllegalMulOp ( qalgen/circuit/rv32im/v2/dsl/inst_mul.qal :18:6) at  Mul0 ( "
    "qalgen/circuit/rv32im/v2/dsl/inst_mul.qal :32:18)))",
    "loc(callsite( IllegalMulOp ( qalgen/circuit/rv32im/v2/dsl/inst_mul.qal :18:6) at  Mul0 ( "
    "qalgen/circuit/rv32im/v2/dsl/inst_mul.qal :33:18)))"};

// Gives a word the fixed two-value shape that mux combines. Low comes first, so r[0] and r[1]
// below are low and high.
template <class V>
std::array<V, 2> flat(const ValU32Struct<V>& w) {
  return {w.low, w.high};
}

}  // namespace mul0_detail

template <class X>
ArmOutput<X> exec_Mul0(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using namespace mul0_detail;
  using V = ValOf<X>;
  // The cycle table comes first, at entry 0, before the input reads the instruction.
  exec_DoCycleTable(x, cycle, l + kCycleTable);
  // Every minor lambda captures `in` by reference, so it must exist before the mux runs any of
  // them.
  const auto in = exec_MulInput(x, cycle, ii, l + kInput);
  // Adapts an op to what minor_arm needs: a callable of the minor's layout that returns two
  // values. `fill` lists count entries to zero.
  auto minor = [&](auto op, size_t entry, FillList fill) {
    return minor_arm(x, kFill, l + entry, fill, [&, op](Layout m) { return flat(op(x, in, m)); });
  };
  auto shift = [&](auto op, size_t entry) { return minor(op, entry, {}); };
  // Multiply minors also zero the unused pair at offset 47 of their layout.
  auto multiply = [&](auto op, size_t entry) { return minor(op, entry, {kMultiplyFill}); };
  // Returns a closure so it can sit in the mux beside the other minors. It zero-fills the shared
  // pairs at its entry and yields a zero word with the same shape.
  auto illegal = [&](size_t k, size_t entry) {
    return [&, k, entry] {
      illegal_minor(x, kIllegalLoc[k]);
      zero_fill_slots(x, kFill, l + entry, 0, kSharedPairs);
      return std::array<V, 2>{x.konst(0), x.konst(0)};
    };
  };
  // The argument order must follow the minor number, 0 to 7, because ii.minorOneHot selects by
  // position.
  const auto r = mux(
      x, ii.minorOneHot, shift([](X& y, const auto& i, Layout m) { return exec_OpSLL(y, i, m); }, kSLL),
      shift([](X& y, const auto& i, Layout m) { return exec_OpSLLI(y, i, m); }, kSLLI),
      multiply([](X& y, const auto& i, Layout m) { return exec_OpMUL(y, i, m); }, kMUL),
      multiply([](X& y, const auto& i, Layout m) { return exec_OpMULH(y, i, m); }, kMULH),
      multiply([](X& y, const auto& i, Layout m) { return exec_OpMULHSU(y, i, m); }, kMULHSU),
      multiply([](X& y, const auto& i, Layout m) { return exec_OpMULHU(y, i, m); }, kMULHU), illegal(0, kIllegal6),
      illegal(1, kIllegal7));
  // The write flag is the constant 1 whatever minor ran. r gives the low and high halves written
  // to rd.
  exec_WriteRd(x, cycle, x.konst(1), {r[0], r[1]}, ii, in.decoded, l + kWriteRd);
  // The next pc comes from its own component at entry 558, not from the minor results.
  return instruction_output(x, next_pc(x, ii, l + kNextPc), ii);
}

}  // namespace ornix::circuit::rv32im_v2::components
