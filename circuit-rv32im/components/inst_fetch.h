// The input stage of the instruction groups: the cycle's instruction input, the fetch and
// decoding of the instruction word at the pc, the source-register reads, the load and store
// addresses, and the write that ends a store.
#pragma once

#include <array>

#include "circuit-rv32im/components/inst_input.h"
#include "circuit-rv32im/components/memory.h"
#include "circuit-rv32im/components/one_hot.h"

namespace ornix::circuit::rv32im_v2::components {

template <class V>
struct ReadSourceRegsStruct {
  ValU32Struct<V> rs1Val;
  ValU32Struct<V> rs2Val;
};

// The control state of every cycle that executes an instruction.
inline constexpr uint32_t kInstructionState = 48;

// The major is not used: the Top step selects the arm by its own one-hot.
template <class X>
InstInputStruct<ValOf<X>> exec_InstInput(X& x, const ValOf<X>& /*major*/, const ValOf<X>& minor,
                                         const ValU32Struct<ValOf<X>>& pc, const ValOf<X>& state,
                                         const ValOf<X>& mode, Layout l) {
  return {minor, pc, state, mode, exec_OneHot<8>(x, minor, l)};
}

// The register file word of register r in the cycle's mode.
template <class X>
ValOf<X> register_address(X& x, const ValOf<X>& r, const ValOf<X>& mode) {
  return r + (x.konst(1) - mode) * x.konst(kUserRegBase) + mode * x.konst(kMachineRegBase);
}

// Fetches the word at the pc, which must be word aligned and in the mode's address range.
template <class X>
DecoderStruct<ValOf<X>> exec_DecodeInst(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  const auto pc = exec_AddrDecompose(x, ii.pc, ii.mode, l + 16);
  x.eqz(pc.low2, "DecodeInst(qalgen/circuit/rv32im/v2/dsl/inst.qal:29)");
  const auto word = exec_MemoryRead(x, cycle, pc.addr, l + 23);
  return exec_Decoder(x, word.data, l);
}

template <class X>
GetDataStruct<ValOf<X>> exec_ReadReg(X& x, const ValOf<X>& cycle, const ValOf<X>& r,
                                     const InstInputStruct<ValOf<X>>& ii, Layout l) {
  const ValOf<X> addr = exec_Reg(x, register_address(x, r, ii.mode), l + 12);
  return exec_MemoryRead(x, cycle, addr, l);
}

// One read when rs1 = rs2 (a second read of the word at the same memory cycle would fail the
// order check); the unused read's three counts are proved 0. Entries 1..24 are left alone.
template <class X>
ReadSourceRegsStruct<ValOf<X>> exec_ReadSourceRegs(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii,
                                                   const DecoderStruct<ValOf<X>>& d, Layout l) {
  using V = ValOf<X>;
  const V one = x.konst(1);
  const V same = exec_NondetReg(x, Fp(x.hint(d.rs1) == x.hint(d.rs2) ? 1u : 0u), l);
  x.eqz(same * (one - same), "ReadSourceRegs(qalgen/circuit/rv32im/v2/dsl/inst.qal:49)");
  const auto v = mux(
      x, std::array<V, 2>{same, one - same},
      [&] {
        x.eqz(d.rs1 - d.rs2, "ReadSourceRegs(qalgen/circuit/rv32im/v2/dsl/inst.qal:52)");
        const auto r = exec_ReadReg(x, cycle, d.rs1, ii, l + 25);
        for (size_t count : {38, 43, 48})
          exec_ZeroCount(x, "ReadSourceRegs(qalgen/circuit/rv32im/v2/dsl/inst.qal:50)", l + count);
        return std::array<V, 4>{r.data.low, r.data.high, r.data.low, r.data.high};
      },
      [&] {
        const auto r1 = exec_ReadReg(x, cycle, d.rs1, ii, l + 50);
        const auto r2 = exec_ReadReg(x, cycle, d.rs2, ii, l + 63);
        return std::array<V, 4>{r1.data.low, r1.data.high, r2.data.low, r2.data.high};
      });
  return {{exec_Reg(x, v[0], l + 76), exec_Reg(x, v[1], l + 77)}, {exec_Reg(x, v[2], l + 78), exec_Reg(x, v[3], l + 79)}};
}

namespace fetch_detail {

template <class X>
void check_instruction_state(X& x, const InstInputStruct<ValOf<X>>& ii, const char* location) {
  x.eqz(ii.state - x.konst(kInstructionState), location);
}

template <class X>
RegInputStruct<ValOf<X>> reg_input(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii,
                                   const char* location, Layout l) {
  check_instruction_state(x, ii, location);
  RegInputStruct<ValOf<X>> in{ii, exec_DecodeInst(x, cycle, ii, l), {}, {}};
  const auto regs = exec_ReadSourceRegs(x, cycle, ii, in.decoded, l + 35);
  in.rs1Value = regs.rs1Val;
  in.rs2Value = regs.rs2Val;
  return in;
}

// Base plus immediate, halves added and then normalized: the sum wraps modulo 2^32.
template <class X>
AddrDecomposeBitsStruct<ValOf<X>> byte_address(X& x, const ValU32Struct<ValOf<X>>& base,
                                               const ValU32Struct<ValOf<X>>& imm, const ValOf<X>& mode, Layout l) {
  const auto sum = exec_NormalizeU32(x, {base.low + imm.low, base.high + imm.high}, l).value;
  return exec_AddrDecomposeBits(x, sum, mode, l + 6);
}

}  // namespace fetch_detail

template <class X>
RegInputStruct<ValOf<X>> exec_DivInput(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  return fetch_detail::reg_input(x, cycle, ii, "DivInput(qalgen/circuit/rv32im/v2/dsl/inst_div.qal:8)", l);
}
template <class X>
RegInputStruct<ValOf<X>> exec_MiscInput(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  return fetch_detail::reg_input(x, cycle, ii, "MiscInput(qalgen/circuit/rv32im/v2/dsl/inst_misc.qal:7)", l);
}
template <class X>
RegInputStruct<ValOf<X>> exec_MulInput(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  return fetch_detail::reg_input(x, cycle, ii, "MulInput(qalgen/circuit/rv32im/v2/dsl/inst_mul.qal:8)", l);
}

// Only rs1 is read; the word at rs1 + the I-immediate is read at phase 0.
template <class X>
LoadInputStruct<ValOf<X>> exec_MemLoadInput(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii,
                                            Layout l) {
  fetch_detail::check_instruction_state(x, ii, "MemLoadInput(qalgen/circuit/rv32im/v2/dsl/inst_mem.qal:8)");
  LoadInputStruct<ValOf<X>> in{ii, exec_DecodeInst(x, cycle, ii, l), {}, {}};
  const auto base = exec_ReadReg(x, cycle, in.decoded.rs1, ii, l + 35);
  in.addr = fetch_detail::byte_address(x, base.data, in.decoded.immI, ii.mode, l + 48);
  in.data = exec_MemoryRead(x, cycle, in.addr.addr, l + 62).data;
  return in;
}

// The word at rs1 + the S-immediate before the store, read at phase 0.
template <class X>
StoreInputStruct<ValOf<X>> exec_MemStoreInput(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii,
                                              Layout l) {
  fetch_detail::check_instruction_state(x, ii, "MemStoreInput(qalgen/circuit/rv32im/v2/dsl/inst_mem.qal:18)");
  StoreInputStruct<ValOf<X>> in{exec_DecodeInst(x, cycle, ii, l), {}, {}, {}};
  const auto regs = exec_ReadSourceRegs(x, cycle, ii, in.decoded, l + 35);
  in.rs2Value = regs.rs2Val;
  in.addr = fetch_detail::byte_address(x, regs.rs1Val, in.decoded.immS, ii.mode, l + 115);
  in.data = exec_MemoryRead(x, cycle, in.addr.addr, l + 129).data;
  return in;
}

// The store's write at phase 1 of the cycle.
template <class X>
void exec_MemoryWriteWord(X& x, const ValOf<X>& cycle, const ValU32Struct<ValOf<X>>& word, Layout l,
                          const StoreInputStruct<ValOf<X>>& in) {
  exec_MemoryWrite(x, cycle, in.addr.addr, word, l);
}

}  // namespace ornix::circuit::rv32im_v2::components
