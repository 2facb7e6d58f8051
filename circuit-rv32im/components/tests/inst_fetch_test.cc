// The input stage of the instruction groups and the register write-back in witness mode
// (addresses read and written, results, exact failures) and their terms.
#include <gtest/gtest.h>

#include "circuit-rv32im/components/tests/component_rig.h"
#include "circuit-rv32im/components/tests/inst_fixture.h"
#include "circuit-rv32im/components/write_rd.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

// UNSET_CELL marks a cell the run never wrote; tests compare entries against it.
constexpr uint32_t U = cpu::UNSET_CELL;
const std::string kFail = "[2]: eqz failure at: ";
constexpr uint32_t kAdd = 0x00C58533;       // add a0, a1, a2
constexpr uint32_t kLoadWord = 0xFF05A503;  // lw a0, -16(a1)
constexpr uint32_t kStoreWord = 0x00C5A423;  // sw a2, 8(a1)

// The halves are joined with OR, which gives the word only while the low half is below 2^16.
uint32_t joined(const ValU32Struct<Fp>& w) { return w.high.as_u32() << 16 | w.low.as_u32(); }

// Inputs fill consecutive cells from kInputBase, in the order cycle_inputs lays them out.
void load(Rig& rig, const std::vector<uint32_t>& inputs, std::vector<cpu::MemoryTransaction> txns) {
  for (size_t k = 0; k < inputs.size(); ++k) rig.set(static_cast<uint16_t>(kInputBase + k), Fp(inputs[k]));
  rig.set_txns(std::move(txns));
}

// Only the three register numbers are set; the other decoder fields keep their zero-initialized
// values.
DecoderStruct<Fp> registers(uint32_t rs1, uint32_t rs2, uint32_t rd) {
  DecoderStruct<Fp> d{};
  d.rs1 = Fp(rs1);
  d.rs2 = Fp(rs2);
  d.rd = Fp(rd);
  return d;
}

// The fetch reads the word at pc >> 2: 0x10000 reads 0x4000 and 0xBFFFFFFC reads 0x2FFFFFFF. A
// user-mode pc of 0xC0000000 fails the range table. A pc below 0x10000 fails address
// decomposition. A pc two bytes off alignment fails the alignment check. A fetch whose recorded
// address differs fails as an unmatched peek.
TEST(DecodeInstTest, FetchesTheWordAtAnAlignedPcOfTheMode) {
  struct Case {
    const char* name;
    uint32_t pc, mode;
    std::vector<cpu::MemoryTransaction> txns;
    std::string failure;
  };
  const Case cases[] = {
      {"machine mode", 0x10000, 1, {read_txn(0x4000, kAdd)}, ""},
      {"top of the user range", 0xBFFFFFFC, 0, {read_txn(0x2FFFFFFF, kAdd)}, ""},
      {"above the user range", 0xC0000000, 0, {read_txn(0x30000000, kAdd)}, "u8/16 table error"},
      {"below 0x10000", 0xFFFC, 1, {read_txn(0x3FFF, kAdd)},
       kFail + "AddrDecompose(qalgen/circuit/rv32im/v2/dsl/u32.qal:67)"},
      {"not word aligned", 0x10002, 1, {read_txn(0x4000, kAdd)},
       kFail + "DecodeInst(qalgen/circuit/rv32im/v2/dsl/inst.qal:29)"},
      {"fetch not recorded", 0x10000, 1, {read_txn(0x4001, kAdd)}, "memory peek not in preflight"},
  };
  for (const Case& c : cases) {
    Rig rig;
    load(rig, cycle_inputs(c.pc, c.mode), c.txns);
    DecoderStruct<Fp> d{};
    // The cycle argument is 2, matching input cell 0 that cycle_inputs writes.
    EXPECT_EQ(failure_of([&] {
                d = rig.witness([&](WitnessMode& x) { return exec_DecodeInst(x, Fp(2), cycle_ii(x), rig.layout()); });
              }),
              c.failure)
        << c.name;
    if (!c.failure.empty()) continue;
    EXPECT_EQ(std::vector<uint32_t>({d.rs1.as_u32(), d.rs2.as_u32(), d.rd.as_u32(), d.opcode.as_u32()}),
              std::vector<uint32_t>({11, 12, 10, 0x33}))
        << c.name;
    EXPECT_EQ(rig.entry(23 + 6), Fp(c.pc >> 2)) << c.name;  // the fetch's address
    EXPECT_EQ(rig.entry(23 + 7), Fp(4)) << c.name;          // at memory cycle 2 x cycle
  }
}

// Register reads go to the mode's register base plus the register number: machine reg 11 is
// 0x3FFFC00B and user reg 11 is 0x3FFFC02B. Two registers take two recorded reads. When rs1 equals
// rs2, there is a single read and both values come from it.
TEST(ReadSourceRegsTest, OneReadWhenTheRegistersAgree) {
  struct Case {
    const char* name;
    uint32_t mode, rs1, rs2;
    std::vector<cpu::MemoryTransaction> txns;
    uint32_t rs1_value, rs2_value;
    std::string failure;
  };
  const Case cases[] = {
      {"two registers in machine mode", 1, 11, 12,
       {read_txn(0x3FFFC00B, 0x11112222), read_txn(0x3FFFC00C, 0x33334444)}, 0x11112222, 0x33334444, ""},
      {"two registers in user mode", 0, 11, 12,
       {read_txn(0x3FFFC02B, 0x11112222), read_txn(0x3FFFC02C, 0x33334444)}, 0x11112222, 0x33334444, ""},
      {"one register in user mode", 0, 5, 5, {read_txn(0x3FFFC025, 0xABCD1234)}, 0xABCD1234, 0xABCD1234, ""},
      {"register 0 twice", 1, 0, 0, {read_txn(0x3FFFC000, 0)}, 0, 0, ""},
      {"second read not recorded", 1, 11, 12, {read_txn(0x3FFFC00B, 1)}, 0, 0, "memory peek not in preflight"},
  };
  for (const Case& c : cases) {
    Rig rig;
    load(rig, cycle_inputs(0x10000, c.mode), c.txns);
    ReadSourceRegsStruct<Fp> r{};
    EXPECT_EQ(failure_of([&] {
                r = rig.witness([&](WitnessMode& x) {
                  return exec_ReadSourceRegs(x, Fp(2), cycle_ii(x), registers(c.rs1, c.rs2, 0), rig.layout());
                });
              }),
              c.failure)
        << c.name;
    const std::vector<uint32_t> e = rig.entries(80);
    // Entries 1 to 24 stay unset in every case, the failing one included, because this check comes
    // before the failure skip.
    for (size_t k = 1; k <= 24; ++k) EXPECT_EQ(e[k], U) << c.name << " entry " << k;
    if (!c.failure.empty()) continue;
    EXPECT_EQ(joined(r.rs1Val), c.rs1_value) << c.name;
    EXPECT_EQ(joined(r.rs2Val), c.rs2_value) << c.name;
    const bool same = c.rs1 == c.rs2;
    const uint32_t base = c.mode ? kMachineRegBase : kUserRegBase;
    // Entry 0 is 1 when the registers agree. In that case entries 38, 43 and 48 are zero and entry
    // 37 holds the one address, while entries 62 and 75 stay unset. When the registers differ, the
    // pattern is reversed.
    EXPECT_EQ(e[0], same ? 1u : 0u) << c.name;
    for (size_t count : {38, 43, 48}) EXPECT_EQ(e[count], same ? 0u : U) << c.name;
    EXPECT_EQ(e[37], same ? base + c.rs1 : U) << c.name;
    EXPECT_EQ(e[62], same ? U : base + c.rs1) << c.name;
    EXPECT_EQ(e[75], same ? U : base + c.rs2) << c.name;
    // Entry 78 holds the low half of rs2's value in both layouts.
    EXPECT_EQ(e[78], c.rs2_value & 0xFFFF) << c.name;
  }
}

// The three register-operand stages differ only in their state check.
TEST(InputStageTest, StateCheckComesFirst) {
  using Stage = std::function<void(WitnessMode&, Layout)>;
  struct Case {
    const char* name;
    Stage stage;
  };
  const Case cases[] = {
      {"DivInput(qalgen/circuit/rv32im/v2/dsl/inst_div.qal:8)",
       [](WitnessMode& x, Layout l) { exec_DivInput(x, Fp(2), cycle_ii(x), l); }},
      {"MiscInput(qalgen/circuit/rv32im/v2/dsl/inst_misc.qal:7)",
       [](WitnessMode& x, Layout l) { exec_MiscInput(x, Fp(2), cycle_ii(x), l); }},
      {"MulInput(qalgen/circuit/rv32im/v2/dsl/inst_mul.qal:8)",
       [](WitnessMode& x, Layout l) { exec_MulInput(x, Fp(2), cycle_ii(x), l); }},
      {"MemLoadInput(qalgen/circuit/rv32im/v2/dsl/inst_mem.qal:8)",
       [](WitnessMode& x, Layout l) { exec_MemLoadInput(x, Fp(2), cycle_ii(x), l); }},
      {"MemStoreInput(qalgen/circuit/rv32im/v2/dsl/inst_mem.qal:18)",
       [](WitnessMode& x, Layout l) { exec_MemStoreInput(x, Fp(2), cycle_ii(x), l); }},
  };
  for (const Case& c : cases) {
    // State 47 must fail at the stage's own first check before any of its 141 entries are written.
    // State 48 must get past that check, whatever happens afterwards.
    for (uint32_t state : {47u, 48u}) {
      Rig rig;
    load(rig, cycle_inputs(0x10000, 1, {}, state),
                          {read_txn(0x4000, kAdd), read_txn(0x3FFFC00B, 7), read_txn(0x3FFFC00C, 9)});
      // The lambda returns 0 only because witness needs a result; the stage's own output is not
      // used here.
      const std::string failure = failure_of([&] { rig.witness([&](WitnessMode& x) { c.stage(x, rig.layout()); return 0; }); });
      if (state == 47) {
        EXPECT_EQ(failure, kFail + c.name);
        EXPECT_EQ(rig.entries(141), std::vector<uint32_t>(141, U)) << c.name;
      } else {
        // Only the state-check failure is excluded; a later failure or none at all both satisfy
        // this.
        EXPECT_NE(failure, kFail + c.name);
      }
    }
  }
}

// pc 0x10000 splits into low 0 and high 1. The operands come from the recorded reads of machine
// registers 11 and 12 and keep their full 32-bit values.
TEST(InputStageTest, RegisterOperands) {
  Rig rig;
    load(rig, cycle_inputs(0x10000, 1),
                      {read_txn(0x4000, kAdd), read_txn(0x3FFFC00B, 0x7FFFFFFF), read_txn(0x3FFFC00C, 0x80000000)});
  const auto in = rig.witness([&](WitnessMode& x) { return exec_MiscInput(x, Fp(2), cycle_ii(x), rig.layout()); });
  EXPECT_EQ(in.decoded.rd, Fp(10));
  EXPECT_EQ(joined(in.rs1Value), 0x7FFFFFFFu);
  EXPECT_EQ(joined(in.rs2Value), 0x80000000u);
  EXPECT_EQ(in.ii.pc.low, Fp(0));
  EXPECT_EQ(in.ii.pc.high, Fp(1));
}

// rs1 + the sign-extended immediate wraps modulo 2^32 into the word read at phase 0.
TEST(InputStageTest, LoadAddressWraps) {
  Rig rig;
    // rs1 = 0x00010016 plus -16 gives 0x00010006, which is word 0x4001 at byte offset 2. So low0
    // is 0 and low1 is 1, and the data is read from word 0x4001.
    load(rig, cycle_inputs(0x20000, 1), {read_txn(0x8000, kLoadWord), read_txn(0x3FFFC00B, 0x00010016),
                                                 read_txn(0x4001, 0xCAFEF00D)});
  const auto in = rig.witness([&](WitnessMode& x) { return exec_MemLoadInput(x, Fp(2), cycle_ii(x), rig.layout()); });
  EXPECT_EQ(in.addr.addr, Fp(0x4001));
  EXPECT_EQ(in.addr.low0, Fp(0));
  EXPECT_EQ(in.addr.low1, Fp(1));
  EXPECT_EQ(in.addr.low2, Fp(2));
  EXPECT_EQ(joined(in.data), 0xCAFEF00Du);
  EXPECT_EQ(rig.entry(62 + 7), Fp(4));  // the data read at memory cycle 2 x cycle
}

// The store reads the old word at phase 0 and writes the new one at phase 1.
TEST(InputStageTest, StoreReadsThenWrites) {
  struct Case {
    uint32_t recorded, given;
    std::string failure;
  };
  // The recorded new word is 0x55. Writing 0x56 differs in the low half and fails the write check.
  const Case cases[] = {{0x00000055, 0x00000055, ""},
                        {0x00000055, 0x00000056, kFail + "MemoryWrite(qalgen/circuit/rv32im/v2/dsl/mem.qal:99)"}};
  for (const Case& c : cases) {
    Rig rig;
    // sw in user mode: a1 = 0x00020000 plus 8 gives 0x20008, word 0x8002. The old word 0xFFFFFFFF
    // is read first, then the write of 0x55 is recorded with that old word and previous cycle 4.
    load(rig, cycle_inputs(0x10000, 0),
                        {read_txn(0x4000, kStoreWord), read_txn(0x3FFFC02B, 0x00020000), read_txn(0x3FFFC02C, 0x55),
                         read_txn(0x8002, 0xFFFFFFFF), write_txn(0x8002, c.recorded, 0xFFFFFFFF, 4)});
    const std::string failure = failure_of([&] {
      rig.witness([&](WitnessMode& x) {
        const auto in = exec_MemStoreInput(x, Fp(2), cycle_ii(x), rig.layout());
        EXPECT_EQ(in.addr.addr, Fp(0x8002));
        EXPECT_EQ(joined(in.data), 0xFFFFFFFFu);
        EXPECT_EQ(joined(in.rs2Value), 0x55u);
        // The write's entries start right after the store stage's 141 entries.
        exec_MemoryWriteWord(x, Fp(2), {Fp(c.given & 0xFFFF), Fp(c.given >> 16)}, rig.layout() + 141, in);
        return 0;
      });
    });
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(rig.entry(141 + 11), Fp(0));  // order distance 0 after the read of the same cycle
  }
}

TEST(WriteRdTest, RegisterOrScratchWord) {
  struct Case {
    const char* name;
    uint32_t mode, write, rd;
    cpu::MemoryTransaction txn;
    std::string failure;
  };
  // Every case writes the same value, so only the target address and the recorded word decide the
  // outcome.
  const uint32_t v = 0x12345678;
  // Machine registers sit at 0x3FFFC000 plus rd and user registers 0x20 higher. rd 0, or a write
  // flag of 0, sends the word to 0x3FFFC040 in machine mode or 0x3FFFC060 in user mode. A recorded
  // high half one higher fails the write check. A scratch write whose recorded address is the
  // register fails as an unmatched peek.
  const Case cases[] = {
      {"machine rd 10", 1, 1, 10, write_txn(0x3FFFC00A, v), ""},
      {"machine rd 0 goes to scratch", 1, 1, 0, write_txn(0x3FFFC040, v), ""},
      {"no write goes to scratch", 1, 0, 10, write_txn(0x3FFFC040, v), ""},
      {"user rd 10", 0, 1, 10, write_txn(0x3FFFC02A, v), ""},
      {"user scratch", 0, 0, 10, write_txn(0x3FFFC060, v), ""},
      {"recorded another high half", 1, 1, 10, write_txn(0x3FFFC00A, v + 0x10000),
       kFail + "MemoryWrite(qalgen/circuit/rv32im/v2/dsl/mem.qal:100)"},
      {"scratch write not recorded", 1, 0, 10, write_txn(0x3FFFC00A, v), "memory peek not in preflight"},
  };
  for (const Case& c : cases) {
    Rig rig;
    load(rig, cycle_inputs(0x10000, c.mode), {c.txn});
    EXPECT_EQ(failure_of([&] {
                rig.witness([&](WitnessMode& x) {
                  exec_WriteRd(x, Fp(2), Fp(c.write), {Fp(v & 0xFFFF), Fp(v >> 16)}, cycle_ii(x),
                               registers(0, 0, c.rd), rig.layout());
                  return 0;
                });
              }),
              c.failure)
        << c.name;
    // Entry 2 holds the word address actually written.
    if (c.failure.empty()) { EXPECT_EQ(rig.entry(2), Fp(c.txn.addr)) << c.name; }
  }
}

TEST(NormalizeAndWriteRdTest, NormalizedResultAndNextPc) {
  Rig rig;
    load(rig, cycle_inputs(0xFFFFFFFC, 1), {write_txn(0x3FFFC00A, 0x00020000)});
  const auto out = rig.witness([&](WitnessMode& x) {
    RegInputStruct<Fp> in{cycle_ii(x), registers(0, 0, 10), {}, {}};
    // The value halves {0x10000, 1} normalize to low 0, high 2, the 0x00020000 recorded for
    // register 10. The pc halves {0x10000, 0xFFFF} carry into a high half of 0x10000, which wraps,
    // so newPc is 0.
    const InstResult<Fp> res{Fp(1), {Fp(0x10000), Fp(1)}, {Fp(0xFFFC + 4), Fp(0xFFFF)}};
    return exec_NormalizeAndWriteRd(x, Fp(2), in, res, rig.layout());
  });
  EXPECT_EQ(joined(out.newPc), 0u);
  EXPECT_EQ(out.newState, Fp(48));
  EXPECT_EQ(out.newMode, Fp(1));
  for (const Fp& v : out.bigIntTopState) EXPECT_EQ(v, Fp(0));
}

// Terms by position, with every access's two entries on one address column as in the Top
// layout: each access has its constant-0 address term.
TEST(InstInputTermsTest, CountsAndConstantZeroPositions) {
  using ShapeMode = ConstraintMode<TermListingContext<2>>;
  struct Case {
    const char* name;
    std::vector<size_t> accesses;  // first entry of each MemoryIO
    std::function<void(ShapeMode&, Layout)> body;
    size_t terms;
    std::vector<size_t> zeros;
  };
  // ii takes pc, state and mode from the inputs; d takes rs1, rs2 and rd from input cells 5, 6 and
  // 7.
  const auto ii = [](ShapeMode& x) { return cycle_ii(x); };
  const auto d = [](ShapeMode& x) {
    DecoderStruct<ValOf<ShapeMode>> r{};
    r.rs1 = input(x, 5), r.rs2 = input(x, 6), r.rd = input(x, 7);
    return r;
  };
  const Case cases[] = {
      {"InstInput", {}, [](ShapeMode& x, Layout l) { exec_InstInput(x, x.konst(0), input(x, 5), input_word(x, 1), input(x, 3), input(x, 4), l); }, 10, {}},
      {"DecodeInst", {23}, [&](ShapeMode& x, Layout l) { exec_DecodeInst(x, input(x, 0), ii(x), l); }, 37, {14}},
      {"ReadReg", {0}, [&](ShapeMode& x, Layout l) { exec_ReadReg(x, input(x, 0), input(x, 5), ii(x), l); }, 10, {4}},
      {"ReadSourceRegs", {25, 50, 63},
       [&](ShapeMode& x, Layout l) { exec_ReadSourceRegs(x, input(x, 0), ii(x), d(x), l); }, 39, {6, 19, 29}},
      {"MiscInput", {23, 60, 85, 98}, [&](ShapeMode& x, Layout l) { exec_MiscInput(x, input(x, 0), ii(x), l); }, 77,
       {15, 44, 57, 67}},
      {"MemLoadInput", {23, 35, 62}, [&](ShapeMode& x, Layout l) { exec_MemLoadInput(x, input(x, 0), ii(x), l); }, 74,
       {15, 42, 68}},
      {"MemStoreInput", {23, 60, 85, 98, 129},
       [&](ShapeMode& x, Layout l) { exec_MemStoreInput(x, input(x, 0), ii(x), l); }, 103, {15, 44, 57, 67, 97}},
      {"WriteRd", {3},
       [&](ShapeMode& x, Layout l) { exec_WriteRd(x, input(x, 0), input(x, 8), input_word(x, 9), ii(x), d(x), l); }, 14,
       {8}},
      {"NormalizeAndWriteRd", {15},
       [&](ShapeMode& x, Layout l) {
         const RegInputStruct<ValOf<ShapeMode>> in{ii(x), d(x), {}, {}};
         exec_NormalizeAndWriteRd(x, input(x, 0), in, {input(x, 8), input_word(x, 9), input_word(x, 11)}, l);
       },
       26, {20}},
  };
  for (const Case& c : cases) {
    std::map<size_t, size_t> aliases;
    // Each access's entry 6 shares the column of its entry 1. For DecodeInst, with its access at
    // 23, entry 29 maps to 24.
    for (size_t s : c.accesses) aliases[s + 6] = s + 1;
    Rig rig(160, 1, aliases);
    // Every term is expected as 'b' except the listed positions, which must be constant-zero
    // terms.
    std::string expect(c.terms, 'b');
    for (size_t z : c.zeros) expect[z] = '0';
    EXPECT_EQ(term_shape([&](ShapeMode& x) { c.body(x, rig.layout()); }), expect) << c.name;
  }
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
