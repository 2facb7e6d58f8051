// Every component with valid inputs, for the tests that run all of them: add(name, input
// values, entries that no term of the component constrains, body(x, layout)): argument cells
// that only the accumulation constrains, and cells that the component's callers check.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "circuit-rv32im/components/accel_state.h"
#include "circuit-rv32im/components/bigint_state.h"
#include "circuit-rv32im/components/bitwise.h"
#include "circuit-rv32im/components/div.h"
#include "circuit-rv32im/components/inst_mem.h"
#include "circuit-rv32im/components/inst_misc.h"
#include "circuit-rv32im/components/inst_mul.h"
#include "circuit-rv32im/components/memory.h"
#include "circuit-rv32im/components/write_rd.h"
#include "circuit-rv32im/components/mult.h"
#include "circuit-rv32im/components/one_hot.h"
#include "circuit-rv32im/components/po2.h"
#include "circuit-rv32im/components/tests/component_rig.h"
#include "circuit-rv32im/components/tests/inst_fixture.h"
#include "circuit-rv32im/components/u32.h"

namespace ornix::circuit::rv32im_v2::components::testing {

// Each component is passed to `add` with these arguments: a name, the values of its input cells,
// the set of entries that no constraint of the component checks, and a body that is generic over
// the evaluation mode and takes the layout. Some components also pass a list of memory
// transactions the rig must replay.
template <class Add>
void for_each_component_case(Add&& add) {
  using S = std::set<size_t>;
  // Registers.
  add("Reg", {42}, S{}, [](auto& x, Layout l) { exec_Reg(x, input(x, 0), l); });
  add("ExtReg", {1, 2, 3, 4}, S{}, [](auto& x, Layout l) {
    exec_ExtReg(x, {input(x, 0), input(x, 1), input(x, 2), input(x, 3)}, l);
  });
  // The 16 inputs form eight words. input_word takes cells 2i and 2i + 1 as the low and high
  // halves.
  add("DigestReg", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, S{}, [](auto& x, Layout l) {
    std::array<ValU32Struct<ValOf<std::remove_reference_t<decltype(x)>>>, 8> w;
    for (size_t i = 0; i < 8; ++i) w[i] = input_word(x, 2 * i);
    exec_DigestReg(x, w, l);
  });

  // Arguments.
  add("LookupArgU16", {77}, S{0, 1}, [](auto& x, Layout l) { exec_LookupArgU16(x, Fp(1), x.hint(input(x, 0)), l); });
  add("LookupArgU8", {77}, S{0, 1}, [](auto& x, Layout l) { exec_LookupArgU8(x, Fp(1), x.hint(input(x, 0)), l); });
  add("CycleArgEntry", {9}, S{0, 1}, [](auto& x, Layout l) { exec_CycleArgEntry(x, Fp(1), x.hint(input(x, 0)), l); });
  // 60000 fits in 16 bits, so this is a valid value.
  add("NondetU16Reg", {60000}, S{1}, [](auto& x, Layout l) { exec_NondetU16Reg(x, x.hint(input(x, 0)), l); });
  // The inputs are the word address 0x4400, the value 9, and the data halves 1 and 2. All five
  // entries are left to the memory argument.
  add("MemoryArgEntry", {0x4400, 9, 1, 2}, S{0, 1, 2, 3, 4}, [](auto& x, Layout l) {
    exec_MemoryArgEntry(x, Fp(1), x.hint(input(x, 0)), x.hint(input(x, 1)),
                        ValU32Struct<Fp>{x.hint(input(x, 2)), x.hint(input(x, 3))}, l);
  });
  add("NondetU8Reg", {200}, S{1}, [](auto& x, Layout l) { exec_NondetU8Reg(x, x.hint(input(x, 0)), l); });
  add("U8Reg", {200}, S{}, [](auto& x, Layout l) { exec_U8Reg(x, input(x, 0), l); });
  add("U16Reg", {60000}, S{}, [](auto& x, Layout l) { exec_U16Reg(x, input(x, 0), l); });
  // Sixteen bytes 0, 15, …, 225, all below 256. Each odd entry from 1 to 31 is left unconstrained.
  add("NondetU8RegArray", {}, S{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31}, [](auto& x, Layout l) {
    std::array<Fp, 16> b;
    for (uint32_t i = 0; i < 16; ++i) b[i] = Fp(i * 15);
    exec_NondetU8RegArray(x, b, l);
  });
  add("SplitU24", {0x123456}, S{1}, [](auto& x, Layout l) { exec_SplitU24(x, input(x, 0), l); });
  add("IsCycle", {12}, S{}, [](auto& x, Layout l) { exec_IsCycle(x, input(x, 0), l); });
  add("CheckTxnOrder", {4, 9}, S{}, [](auto& x, Layout l) {
    using V = ValOf<std::remove_reference_t<decltype(x)>>;
    // zero - one is the field's negative one, which is placed in the first record.
    const V one = x.konst(1), zero = x.konst(0);
    exec_CheckTxnOrder(x, MemoryArgRecord<V>{zero - one, zero, input(x, 0), zero, zero},
                       MemoryArgRecord<V>{one, zero, input(x, 1), zero, zero}, l);
  });
  add("DoCycleTable", {5}, S{0, 2}, [](auto& x, Layout l) { exec_DoCycleTable(x, input(x, 0), l); });

  // Memory accesses of the row's cycle 2 (input 0) at the word address of input 1; the
  // entries of the old or new word that only the memory argument constrains are listed.
  add("ZeroCount", {}, S{}, [](auto& x, Layout l) { exec_ZeroCount(x, "", l); });
  using Txns = std::vector<cpu::MemoryTransaction>;
  // This read transaction repeats 0xDEADBEEF in both data fields. The update and write
  // transactions below give two different values.
  const Txns read{{0x4400, 4, 0xDEADBEEF, 1, 0xDEADBEEF}};
  add("MemoryIO", {4, 0x4400}, S{2, 3, 4, 8, 9},
      [](auto& x, Layout l) { exec_MemoryIO(x, input(x, 0), input(x, 1), l); }, read);
  // A plain read leaves no entry unchecked, unlike MemoryIO.
  add("MemoryRead", {2, 0x4400}, S{}, [](auto& x, Layout l) { exec_MemoryRead(x, input(x, 0), input(x, 1), l); }, read);
  add("MemoryPageIn", {2, 0x4400}, S{2},
      [](auto& x, Layout l) { exec_MemoryPageIn(x, input(x, 0), input(x, 1), l); }, read);
  add("MemoryUpdate", {2, 0x4400}, S{3, 4, 8, 9},
      [](auto& x, Layout l) { exec_MemoryUpdate(x, input(x, 0), input(x, 1), l); }, Txns{{0x4400, 4, 7, 1, 3}});
  add("MemoryWrite", {2, 0x4400, 0x5678, 0x1234}, S{3, 4},
      [](auto& x, Layout l) { exec_MemoryWrite(x, input(x, 0), input(x, 1), input_word(x, 2), l); },
      Txns{{0x4400, 5, 0x12345678, 4, 9}});
  add("NondetMemoryWrite", {2, 0x4400}, S{3, 4, 8, 9},
      [](auto& x, Layout l) { exec_NondetMemoryWrite(x, input(x, 0), input(x, 1), l); },
      Txns{{0x4400, 5, 0x12345678, 4, 9}});
  // Each variant sets exactly one of the three selector inputs, for read, page-in or update. The
  // same read transaction is replayed in each case, and the unchecked entries depend on the branch
  // selected.
  const struct {
    const char* name;
    uint32_t s0, s1, s2;
    S unchecked;
  } gets[] = {{"MemoryGet read", 1, 0, 0, S{}}, {"MemoryGet page-in", 0, 1, 0, S{14}},
              {"MemoryGet update", 0, 0, 1, S{27, 28, 32, 33}}};
  for (const auto& g : gets)
    add(g.name, {2, 0x4400, g.s0, g.s1, g.s2}, g.unchecked,
        [](auto& x, Layout l) { exec_MemoryGet(x, input(x, 0), input(x, 1), {input(x, 2), input(x, 3), input(x, 4)}, l); },
        read);
  // Register 5 is read at its machine-register word and holds 0x10.
  add("MemoryReadReg", {2, 5}, S{}, [](auto& x, Layout l) { exec_MemoryReadReg(x, input(x, 0), input(x, 1), l); },
      Txns{{kMachineRegBase + 5, 4, 0x10, 3, 0x10}});
  add("MemoryReadWord", {2, 0x4400}, S{},
      [](auto& x, Layout l) { exec_MemoryReadWord(x, input(x, 0), input(x, 1), l); }, read);

  // Bits.
  add("NondetBitReg", {1}, S{}, [](auto& x, Layout l) { exec_NondetBitReg(x, x.hint(input(x, 0)), l); });
  add("BitReg", {1}, S{}, [](auto& x, Layout l) { exec_BitReg(x, input(x, 0), l); });
  add("NondetTwitReg", {3}, S{}, [](auto& x, Layout l) { exec_NondetTwitReg(x, x.hint(input(x, 0)), l); });
  add("FakeTwitReg", {2}, S{}, [](auto& x, Layout l) { exec_FakeTwitReg(x, input(x, 0), l); });
  add("FakeTwitBits", {2}, S{}, [](auto& x, Layout l) { exec_FakeTwitBits(x, x.hint(input(x, 0)), l); });
  add("HighNibbleBits", {0x5ABCD}, S{}, [](auto& x, Layout l) { exec_HighNibbleBits(x, input(x, 0), l); });
  add("NondetBits5", {21}, S{}, [](auto& x, Layout l) { exec_NondetBits5(x, x.hint(input(x, 0)), l); });
  add("NondetBitsU16", {0xA5A5}, S{}, [](auto& x, Layout l) { exec_NondetBitsU16(x, x.hint(input(x, 0)), l); });
  // Zero and a nonzero value are both given, so both results of the test are produced.
  for (uint32_t v : {0u, 5u})
    add("IsZero " + std::to_string(v), {v}, S{}, [](auto& x, Layout l) { exec_IsZero(x, input(x, 0), l); });
  // Index 1 of three, and the highest index 6 of seven.
  add("OneHot<3>", {1}, S{}, [](auto& x, Layout l) { exec_OneHot<3>(x, input(x, 0), l); });
  add("OneHot<7>", {6}, S{}, [](auto& x, Layout l) { exec_OneHot<7>(x, input(x, 0), l); });

  // Words.
  for (uint32_t b : {0x12345678u, 0x12345679u})
    add("EqualU32", {0x5678, 0x1234, b & 0xFFFF, b >> 16}, S{},
        [](auto& x, Layout l) { exec_EqualU32(x, input_word(x, 0), input_word(x, 2), l); });
  // Normalizing carries 1 out of the low half 0x1FFFF, which makes the high half 0x10000, beyond
  // 16 bits.
  add("NormalizeU32", {0x1FFFF, 0xFFFF}, S{}, [](auto& x, Layout l) { exec_NormalizeU32(x, input_word(x, 0), l); });
  // 0x80000005 against 0x80000007. The high halves are equal, so the low halves decide.
  add("LessThanU32", {5, 0x8000, 7, 0x8000}, S{},
      [](auto& x, Layout l) { exec_LessThanU32(x, input_word(x, 0), input_word(x, 2), l); });
  // 0x80010005 has its top bit set.
  add("GetSignU32", {5, 0x8001}, S{}, [](auto& x, Layout l) { exec_GetSignU32(x, input_word(x, 0), l); });
  // 0x7FFF0005 has its top bit clear.
  add("TopBit", {5, 0x7FFF}, S{}, [](auto& x, Layout l) { exec_TopBit(x, input_word(x, 0), l); });
  // 0x80000000 is below 3 when signed but above it when unsigned.
  add("SignedLessThanU32", {0, 0x8000, 3, 0}, S{},
      [](auto& x, Layout l) { exec_SignedLessThanU32(x, input_word(x, 0), input_word(x, 2), l); });
  add("AddrDecompose", {7, 1, 0}, S{},
      [](auto& x, Layout l) { exec_AddrDecompose(x, input_word(x, 0), input(x, 2), l); });
  // The address 0xFFFFFFFE is given with mode 1, the mode that accepts high addresses in the
  // accelerator address test.
  add("AddrDecomposeBits", {0xFFFE, 0xFFFF, 1}, S{},
      [](auto& x, Layout l) { exec_AddrDecomposeBits(x, input_word(x, 0), input(x, 2), l); });
  add("DynPo2", {33}, S{}, [](auto& x, Layout l) { exec_DynPo2(x, input(x, 0), l); });
  add("ExpandU32", {0xBEEF, 0xDEAD, 1}, S{}, [](auto& x, Layout l) { exec_ExpandU32(x, input_word(x, 0), input(x, 2), l); });
  add("SplitTotal", {0x3ABCDEF}, S{}, [](auto& x, Layout l) { exec_SplitTotal(x, input(x, 0), l); });
  // The words are 0xFFFFFFFF, 0x12345678 and 0x80000000, followed by three single cells.
  add("MultiplyAccumulate", {0xFFFF, 0xFFFF, 0x5678, 0x1234, 0, 0x8000, 1, 0, 1}, S{}, [](auto& x, Layout l) {
    exec_MultiplyAccumulate(x, input_word(x, 0), input_word(x, 2), input_word(x, 4), input(x, 6), input(x, 7),
                            input(x, 8), l);
  });
  add("MultiplyU32", {0xFFFF, 0xFFFF, 0x5678, 0x1234, 1, 0}, S{}, [](auto& x, Layout l) {
    exec_MultiplyU32(x, input_word(x, 0), input_word(x, 2), input(x, 4), input(x, 5), l);
  });
  // All 22 state fields are copied from input cells 0 through 21 in order.
  add("BigIntState", {1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}, S{},
      [](auto& x, Layout l) {
        BigIntStateStruct<ValOf<std::remove_reference_t<decltype(x)>>> f;
        for (size_t i = 0; i < 22; ++i) f[i] = input(x, i);
        exec_BigIntState(x, f, l);
      });

  // Decoder and instructions (the decoder at entries 0..15, the instruction from 16).
  add("Decoder", inst_inputs(0xFE5FF0EF, 0, 0, 0), S{}, [](auto& x, Layout l) { exec_Decoder(x, input_word(x, 0), l); });
  // Each instruction body reads its operands through reg_input and gets the layout shifted by
  // kOpEntry, past the decoder's entries.
  add("OpSLT", inst_inputs(0x00B52533, 0x12000, 0xFFFFFFFF, 0), S{},
      [](auto& x, Layout l) { exec_OpSLT(x, reg_input(x, l), l + kOpEntry); });
  add("OpBNE", inst_inputs(0xFEB51EE3, 0x12000, 7, 8), S{},
      [](auto& x, Layout l) { exec_OpBNE(x, reg_input(x, l), l + kOpEntry); });
  add("OpBLTU", inst_inputs(0x00B56463, 0x12000, 7, 8), S{},
      [](auto& x, Layout l) { exec_OpBLTU(x, reg_input(x, l), l + kOpEntry); });
  add("OpMULHSU", inst_inputs(0x02B52533, 0, 0xFFFFFFFF, 0x80000001), S{},
      [](auto& x, Layout l) { exec_OpMULHSU(x, reg_input(x, l), l + kOpEntry); });
  add("OpSLL", inst_inputs(0x00B51533, 0, 3, 33), S{},
      [](auto& x, Layout l) { exec_OpSLL(x, reg_input(x, l), l + kOpEntry); });
  add("OpLB", {0x0003, 0, 0, 0, 1, 1, 0x1234, 0x8011}, S{},
      [](auto& x, Layout l) { exec_OpLB(x, mem_input<LoadInputStruct<ValOf<std::remove_reference_t<decltype(x)>>>>(x, l), l + kOpEntry); });
  add("OpLH", {0x1003, 0, 0, 0, 0, 1, 0xF234, 0x8011}, S{},
      [](auto& x, Layout l) { exec_OpLH(x, mem_input<LoadInputStruct<ValOf<std::remove_reference_t<decltype(x)>>>>(x, l), l + kOpEntry); });
  add("OpSB", {0x0023, 0, 0, 0, 0, 1, 0x5678, 0x1234, 0xAB, 0}, S{},
      [](auto& x, Layout l) { exec_OpSB(x, mem_input<StoreInputStruct<ValOf<std::remove_reference_t<decltype(x)>>>>(x, l), l + kOpEntry); });
  // The word 0xDEADBEEF, given as its two halves.
  add("BigIntSplitWord", {0xBEEF, 0xDEAD}, S{}, [](auto& x, Layout l) { exec_BigIntSplitWord(x, input_word(x, 0), l); });
  add("DecomposeLow2", {0x1237}, S{}, [](auto& x, Layout l) { exec_DecomposeLow2(x, input(x, 0), l); });

  // The input stage and write-back of an instruction cycle at pc 0x10000 in machine mode
  // (inputs: cycle_inputs); add a0, a1, a2 with a1 = 7 and a2 = 9.
  const cpu::MemoryTransaction fetch = read_txn(0x4000, 0x00C58533);
  // a1 and a2 are registers 11 and 12, holding 7 and 9.
  const cpu::MemoryTransaction a1 = read_txn(kMachineRegBase + 11, 7), a2 = read_txn(kMachineRegBase + 12, 9);
  add("InstInput", cycle_inputs(0x10000, 1, {3}), S{}, [](auto& x, Layout l) {
    exec_InstInput(x, x.konst(0), input(x, kCycleMore), input_word(x, 1), input(x, 3), input(x, 4), l);
  });
  add("DecodeInst", cycle_inputs(0x10000, 1), S{},
      [](auto& x, Layout l) { exec_DecodeInst(x, input(x, 0), cycle_ii(x), l); }, Txns{fetch});
  // The second cycle input is 0 here rather than 1, and the register is read at kUserRegBase
  // instead of kMachineRegBase.
  add("ReadReg", cycle_inputs(0x10000, 0, {11}), S{},
      [](auto& x, Layout l) { exec_ReadReg(x, input(x, 0), input(x, kCycleMore), cycle_ii(x), l); },
      Txns{read_txn(kUserRegBase + 11, 0xFFFF0001)});
  // With rs1 = rs2 = 11, one read is replayed; with different registers, two reads are replayed.
  for (uint32_t rs2 : {11u, 12u})
    add(rs2 == 11 ? "ReadSourceRegs same" : "ReadSourceRegs apart", cycle_inputs(0x10000, 1, {11, rs2}), S{},
        [](auto& x, Layout l) {
          DecoderStruct<ValOf<std::remove_reference_t<decltype(x)>>> d{};
          d.rs1 = input(x, kCycleMore);
          d.rs2 = input(x, kCycleMore + 1);
          exec_ReadSourceRegs(x, input(x, 0), cycle_ii(x), d, l);
        },
        rs2 == 11 ? Txns{a1} : Txns{a1, a2});
  // The fetch and both source-register reads are replayed in that order.
  add("MiscInput", cycle_inputs(0x10000, 1), S{},
      [](auto& x, Layout l) { exec_MiscInput(x, input(x, 0), cycle_ii(x), l); }, Txns{fetch, a1, a2});
  // lw a0, -16(a1) with a1 = 0x10016; sw a2, 8(a1) with a1 = 0x20000, then its write.
  add("MemLoadInput", cycle_inputs(0x10000, 1), S{},
      [](auto& x, Layout l) { exec_MemLoadInput(x, input(x, 0), cycle_ii(x), l); },
      Txns{read_txn(0x4000, 0xFF05A503), read_txn(kMachineRegBase + 11, 0x10016), read_txn(0x4001, 5)});
  // a1 + 8 = 0x20008 lies in word 0x8002. Similarly, the load's 0x10016 − 16 = 0x10006 lies in
  // word 0x4001.
  add("MemStoreInput", cycle_inputs(0x10000, 1), S{},
      [](auto& x, Layout l) { exec_MemStoreInput(x, input(x, 0), cycle_ii(x), l); },
      Txns{read_txn(0x4000, 0x00C5A423), read_txn(kMachineRegBase + 11, 0x20000), a2, read_txn(0x8002, 5)});
  // The halves 0x5678 and 0x1234 are written to word 0x8002 as 0x12345678.
  add("MemoryWriteWord", cycle_inputs(0x10000, 1, {0x8002, 0x5678, 0x1234}), S{3, 4}, [](auto& x, Layout l) {
    StoreInputStruct<ValOf<std::remove_reference_t<decltype(x)>>> in{};
    in.addr.addr = input(x, kCycleMore);
    exec_MemoryWriteWord(x, input(x, 0), input_word(x, kCycleMore + 1), l, in);
  }, Txns{write_txn(0x8002, 0x12345678)});
  // rd = 0 sends the write to the scratch register at kScratchRegOffset, and rd = 10 sends it to
  // its own machine register.
  for (uint32_t rd : {0u, 10u})
    add(rd ? "WriteRd rd" : "WriteRd scratch", cycle_inputs(0x10000, 1, {rd, 1, 0x5678, 0x1234}), S{6, 7},
        [](auto& x, Layout l) {
          DecoderStruct<ValOf<std::remove_reference_t<decltype(x)>>> d{};
          d.rd = input(x, kCycleMore);
          exec_WriteRd(x, input(x, 0), input(x, kCycleMore + 1), input_word(x, kCycleMore + 2), cycle_ii(x), d, l);
        },
        Txns{write_txn(kMachineRegBase + (rd ? rd : kScratchRegOffset), 0x12345678)});
  // The result word (0x1FFFF, 0x1233) normalizes to 0xFFFF with a carry of 1, giving 0x1234. That
  // is why the write expects 0x1234FFFF.
  add("NormalizeAndWriteRd", cycle_inputs(0x10000, 1, {10, 1, 0x1FFFF, 0x1233, 0x10000, 0xFFFF}), S{18, 19},
      [](auto& x, Layout l) {
        using V = ValOf<std::remove_reference_t<decltype(x)>>;
        RegInputStruct<V> in{cycle_ii(x), {}, {}, {}};
        in.decoded.rd = input(x, kCycleMore);
        const InstResult<V> res{input(x, kCycleMore + 1), input_word(x, kCycleMore + 2), input_word(x, kCycleMore + 4)};
        exec_NormalizeAndWriteRd(x, input(x, 0), in, res, l);
      },
      Txns{write_txn(kMachineRegBase + 10, 0x1234FFFF)});

  // Accelerator states and rounds; input cells 0..23 a sponge, 24..27 an extension value.
  std::vector<uint32_t> sponge;
  // For i below 28, i * 0x1234567 stays within 32 bits and is then reduced below the field
  // modulus.
  for (uint32_t i = 0; i < 28; ++i) sponge.push_back(i * 0x1234567 % Fp::kP);
  add("PoseidonSBox", {12345}, S{}, [](auto& x, Layout l) { exec_PoseidonSBox(x, input(x, 0), l); });
  add("Poseidon24Step", sponge, S{}, [](auto& x, Layout l) {
    using V = ValOf<std::remove_reference_t<decltype(x)>>;
    Sponge<V> s, c;
    // The round constants are just 0 through 23.
    for (size_t i = 0; i < 24; ++i) s[i] = input(x, i), c[i] = x.konst(static_cast<uint32_t>(i));
    exec_Poseidon24Step(x, s, c, l);
  });
  add("Poseidon1NextState", sponge, S{}, [](auto& x, Layout l) {
    using V = ValOf<std::remove_reference_t<decltype(x)>>;
    // The state starts from zeros. The sponge is taken from cells 0..23 and the extension value
    // from 24..27, and cell 3 is reused as the mode.
    PoseidonStateStruct<V> prev = accel_detail::zero_state(x);
    for (size_t i = 0; i < 24; ++i) prev.sponge[i] = input(x, i);
    for (size_t i = 0; i < 4; ++i) prev.extCheck[i] = input(x, 24 + i);
    prev.mode = input(x, 3);
    exec_Poseidon1NextState(x, prev, l);
  });
  const auto sponge_of = [](auto& x) {
    Sponge<ValOf<std::remove_reference_t<decltype(x)>>> s;
    for (size_t i = 0; i < 24; ++i) s[i] = input(x, i);
    return s;
  };
  add("PoseidonInternalRound", sponge, S{},
      [sponge_of](auto& x, Layout l) { exec_PoseidonInternalRound(x, x.konst(7), sponge_of(x), l); });
  add("PoseidonInternalRounds", sponge, S{},
      [sponge_of](auto& x, Layout l) { exec_PoseidonInternalRounds(x, sponge_of(x), l); });
  add("PoseidonFullRoundBody", sponge, S{},
      [sponge_of](auto& x, Layout l) { exec_PoseidonFullRoundBody(x, x.konst(5), sponge_of(x), l); });
  add("PoseidonEntryState", {3}, S{},
      [](auto& x, Layout l) { exec_PoseidonEntryState(x, x.konst(0), input(x, 0), l); });
  add("PoseidonPagingState1", {0x400007}, S{},
      [](auto& x, Layout l) { exec_PoseidonPagingState1(x, x.konst(0), input(x, 0), l); });
  add("PoseidonPagingState2", {0x400007}, S{},
      [](auto& x, Layout l) { exec_PoseidonPagingState2(x, x.konst(0), input(x, 0), l); });
  add("PoseidonPagingState3", {}, S{}, [](auto& x, Layout l) { exec_PoseidonPagingState3(x, x.konst(0), l); });
  add("PoseidonPagingState4", {0x400007}, S{},
      [](auto& x, Layout l) { exec_PoseidonPagingState4(x, x.konst(0), input(x, 0), l); });
  add("PoseidonPagingState5", {0x400007}, S{},
      [](auto& x, Layout l) { exec_PoseidonPagingState5(x, x.konst(0), input(x, 0), l); });
  add("PoseidonPagingState6", {}, S{}, [](auto& x, Layout l) { exec_PoseidonPagingState6(x, x.konst(0), l); });
  S sha_bits;  // checked by the SHA-256 steps that fill them
  // The 96 entries 7 through 102.
  for (size_t i = 7; i < 103; ++i) sha_bits.insert(i);
  add("ShaState", sponge, sha_bits, [](auto& x, Layout l) {
    using V = ValOf<std::remove_reference_t<decltype(x)>>;
    ShaStateStruct<V> s{};
    s.stateInAddr = input(x, 0);
    s.nextState = input(x, 6);
    // Each bit array alternates 0 and 1, so every entry holds a valid bit.
    for (size_t i = 0; i < 32; ++i) s.wordBits0[i] = s.wordBits1[i] = s.wordBits2[i] = x.konst(i & 1);
    exec_ShaState(x, s, l);
  });
  for (uint32_t v : {0x78000000u, 0x12345u})
    add("FieldToWord", {v}, S{}, [](auto& x, Layout l) { exec_FieldToWord(x, input(x, 0), l); });
  // The address 0x00011000 in mode 0 lies in the range the accelerator address test accepts.
  add("BigIntAddr", {0x1000, 0x0001, 0}, S{},
      [](auto& x, Layout l) { exec_BigIntAddr(x, input_word(x, 0), input(x, 2), l); });

  // Bitwise and division.
  add("BitwiseAndU16", {0xF0F0, 0x3C3C}, S{},
      [](auto& x, Layout l) { exec_BitwiseAndU16(x, input(x, 0), input(x, 1), l); });
  // 0x0000FFFF against 0xFFFF1234.
  add("BitwiseXor", {0xFFFF, 0, 0x1234, 0xFFFF}, S{},
      [](auto& x, Layout l) { exec_BitwiseXor(x, input_word(x, 0), input_word(x, 2), l); });
  add("OpANDI", inst_inputs(0xFFF0F093, 0, 0x12345678, 0), S{},
      [](auto& x, Layout l) { exec_OpANDI(x, reg_input(x, l), l + kOpEntry); });
  // (numerator, denominator) words: -7 / 2 signed, the signed overflow, a division by zero.
  for (const std::vector<uint32_t>& v : std::vector<std::vector<uint32_t>>{
           {0xFFF9, 0xFFFF, 2, 0}, {0, 0x8000, 0xFFFF, 0xFFFF}, {7, 0, 0, 0}})
    add("DoDiv signed", v, S{}, [](auto& x, Layout l) { exec_DoDiv<1, 0>(x, input_word(x, 0), input_word(x, 2), l); });
  // These are the words of the signed overflow case, 0x80000000 by 0xFFFFFFFF, here divided as
  // unsigned.
  add("DoDiv unsigned", {0, 0x8000, 0xFFFF, 0xFFFF}, S{},
      [](auto& x, Layout l) { exec_DoDiv<0, 0>(x, input_word(x, 0), input_word(x, 2), l); });
  // The operand 0x80000000 has only its sign bit set.
  add("OpSRAI", inst_inputs(0x4041D093, 0, 0x80000000, 0), S{},
      [](auto& x, Layout l) { exec_OpSRAI(x, reg_input(x, l), l + kOpEntry); });
}

}  // namespace ornix::circuit::rv32im_v2::components::testing
