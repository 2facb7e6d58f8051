// The Top step of one cycle: the cycle register, the first-cycle flag, the major and minor
// registers with their one-hot selectors, the instruction input, exactly one of the thirteen
// major arms, and the four next-state registers that the following cycle reads back. `l` is
// the Top layout table (kTopLayout); the head entries are:
//   0 cycle (read one row back)   1, 2 next pc halves   3 next state   4 next mode
//   5 first-cycle flag            6 cycle (this row)    7 cycle (first) 8 cycle (later)
//   9 major   10 minor   11..18 minor one-hot   19..31 major one-hot   45.. the arm layouts
#pragma once

#include <array>

#include "circuit-rv32im/components/arms/bigint0.h"
#include "circuit-rv32im/components/arms/control0.h"
#include "circuit-rv32im/components/arms/div0.h"
#include "circuit-rv32im/components/arms/ecall0.h"
#include "circuit-rv32im/components/arms/mem0.h"
#include "circuit-rv32im/components/arms/mem1.h"
#include "circuit-rv32im/components/arms/misc0.h"
#include "circuit-rv32im/components/arms/misc1.h"
#include "circuit-rv32im/components/arms/misc2.h"
#include "circuit-rv32im/components/arms/mul0.h"
#include "circuit-rv32im/components/arms/poseidon0.h"
#include "circuit-rv32im/components/arms/poseidon1.h"
#include "circuit-rv32im/components/arms/sha0.h"
#include "circuit-rv32im/components/control_states.h"
#include "circuit-rv32im/layout/top_layout_arms.h"

namespace ornix::circuit::rv32im_v2::components {

template <class X>
void exec_Top(X& x, Layout l) {
  using V = ValOf<X>;
  const V one = x.konst(1);
  const V first = exec_NondetBitReg(x, x.is_first_cycle(), l + 5);
  const V later = one - first;
  mux(
      x, std::array<V, 2>{first, later},
      [&] {
        x.eqz(back_Reg(x, 1, l + 3) - x.konst(kDoneState), "Top(qalgen/circuit/rv32im/v2/dsl/top.qal:50)");
        exec_Reg(x, x.konst(0), l + 7);
      },
      [&] { exec_Reg(x, back_Reg(x, 1, l + 0) + one, l + 8); });
  const V pc_low = back_Reg(x, 1, l + 1), pc_high = back_Reg(x, 1, l + 2);
  const V state = back_Reg(x, 1, l + 3), mode = back_Reg(x, 1, l + 4);
  const std::array<Fp, 2> mm = x.major_minor();
  const V major = exec_NondetReg(x, mm[0], l + 9);
  const V minor = exec_NondetReg(x, mm[1], l + 10);
  const auto ii = exec_InstInput(x, major, minor, {pc_low * later, pc_high * later}, state * later,
                                 mode * later + first, l + 11);
  const auto sel = exec_OneHot<13>(x, major, l + 19);
  const V cycle = back_Reg(x, 0, l + 6);
  auto arm = [&](auto exec, uint32_t first_entry) {
    return [&, exec, first_entry] { return written_output<X>(exec(x, cycle, ii, l + first_entry)); };
  };
  using namespace cpu;
  const std::array<V, 4> out = mux(
      x, sel, arm([](X& y, const V& c, const auto& i, Layout a) { return exec_Misc0(y, c, i, a); }, kMisc0LayoutFirst),
      arm([](X& y, const V& c, const auto& i, Layout a) { return exec_Misc1(y, c, i, a); }, kMisc1LayoutFirst),
      arm([](X& y, const V& c, const auto& i, Layout a) { return exec_Misc2(y, c, i, a); }, kMisc2LayoutFirst),
      arm([](X& y, const V& c, const auto& i, Layout a) { return exec_Mul0(y, c, i, a); }, kMul0LayoutFirst),
      arm([](X& y, const V& c, const auto& i, Layout a) { return exec_Div0(y, c, i, a); }, kDiv0LayoutFirst),
      arm([](X& y, const V& c, const auto& i, Layout a) { return exec_Mem0(y, c, i, a); }, kMem0LayoutFirst),
      arm([](X& y, const V& c, const auto& i, Layout a) { return exec_Mem1(y, c, i, a); }, kMem1LayoutFirst),
      arm([](X& y, const V& c, const auto& i, Layout a) { return exec_Control0(y, c, i, a); }, kControl0LayoutFirst),
      arm([](X& y, const V& c, const auto& i, Layout a) { return exec_ECall0(y, c, i, a); }, kECall0LayoutFirst),
      arm([](X& y, const V& c, const auto& i, Layout a) { return exec_Poseidon0(y, c, i, a); }, kPoseidon0LayoutFirst),
      arm([](X& y, const V& c, const auto& i, Layout a) { return exec_Poseidon1(y, c, i, a); }, kPoseidon1LayoutFirst),
      arm([](X& y, const V& c, const auto& i, Layout a) { return exec_Sha0(y, c, i, a); }, kSha0LayoutFirst),
      arm([](X& y, const V& c, const auto& i, Layout a) { return exec_BigInt0(y, c, i, a); }, kBigInt0LayoutFirst));
  for (size_t k = 0; k < 4; ++k) exec_Reg(x, out[k], l + 1 + k);
}

}  // namespace ornix::circuit::rv32im_v2::components
