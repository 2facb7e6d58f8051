// Instruction components over a decoded word: the decoder at entries 0..15, the component
// from entry 16. Input cells: 0-1 the instruction word, 2-3 pc, 4-5 rs1 (or the load
// address), 6-7 rs2 (or the memory word).
#pragma once

#include "circuit-rv32im/components/inst_input.h"
#include "circuit-rv32im/kernels/buffers.h"
#include "circuit-rv32im/components/tests/component_rig.h"

namespace ornix::circuit::rv32im_v2::components::testing {

inline constexpr size_t kOpEntry = 16;

inline std::vector<uint32_t> inst_inputs(uint32_t inst, uint32_t pc, uint32_t rs1, uint32_t rs2) {
  return {inst & 0xFFFF, inst >> 16, pc & 0xFFFF, pc >> 16, rs1 & 0xFFFF, rs1 >> 16, rs2 & 0xFFFF, rs2 >> 16};
}

template <class X>
RegInputStruct<ValOf<X>> reg_input(X& x, Layout l) {
  RegInputStruct<ValOf<X>> in{};
  in.decoded = exec_Decoder(x, input_word(x, 0), l);
  in.ii.pc = input_word(x, 2);
  in.rs1Value = input_word(x, 4);
  in.rs2Value = input_word(x, 6);
  return in;
}

// The address's low bits come from input cells 4 (bit 0) and 5 (bit 1); the word from 6-7.
template <class In, class X>
In mem_input(X& x, Layout l) {
  In in{};
  in.decoded = exec_Decoder(x, input_word(x, 0), l);
  in.addr.low0 = input(x, 4);
  in.addr.low1 = input(x, 5);
  in.data = input_word(x, 6);
  if constexpr (requires { in.rs2Value; }) in.rs2Value = input_word(x, 8);
  return in;
}

// The cycles of the fetch and write-back tests: input cell 0 the cycle (the rig's row 2),
// 1-2 the pc, 3 the control state, 4 the mode, then the case's own values from cell 5.
inline std::vector<uint32_t> cycle_inputs(uint32_t pc, uint32_t mode, std::vector<uint32_t> more = {},
                                          uint32_t state = 48) {
  std::vector<uint32_t> in = {2, pc & 0xFFFF, pc >> 16, state, mode};
  in.insert(in.end(), more.begin(), more.end());
  return in;
}
inline constexpr size_t kCycleMore = 5;

template <class X>
InstInputStruct<ValOf<X>> cycle_ii(X& x) {
  InstInputStruct<ValOf<X>> ii{};
  ii.minor = x.konst(0);
  ii.pc = input_word(x, 1);
  ii.state = input(x, 3);
  ii.mode = input(x, 4);
  ii.minorOneHot.fill(x.konst(0));
  return ii;
}

// A transaction of the row's cycle: a read of an unchanged word, or a write.
inline cpu::MemoryTransaction read_txn(uint32_t addr, uint32_t word, uint32_t prev_cycle = 1) {
  return {addr, 4, word, prev_cycle, word};
}
inline cpu::MemoryTransaction write_txn(uint32_t addr, uint32_t word, uint32_t prev_word = 0, uint32_t prev_cycle = 3) {
  return {addr, 5, word, prev_cycle, prev_word};
}

}  // namespace ornix::circuit::rv32im_v2::components::testing
