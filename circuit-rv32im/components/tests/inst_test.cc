// The decoder and the instruction components.
#include <gtest/gtest.h>

#include "circuit-rv32im/components/inst_mem.h"
#include "circuit-rv32im/components/inst_misc.h"
#include "circuit-rv32im/components/inst_mul.h"
#include "circuit-rv32im/components/tests/inst_fixture.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

// Halves may exceed 16 bits before normalization: the word they stand for, modulo 2^32.
uint32_t joined(const ValU32Struct<Fp>& w) { return (w.high.as_u32() << 16) + w.low.as_u32(); }
// The arithmetic shift sign-extends bits 31..20 into the I-type immediate; 0xFFF00093 gives
// 0xFFFFFFFF.
uint32_t imm_i(uint32_t w) { return uint32_t(int32_t(w) >> 20); }
// Bits 31..25 are sign-extended into bits 11..5, and bits 11..7 fill bits 4..0.
uint32_t imm_s(uint32_t w) { return uint32_t(int32_t(w & 0xFE000000) >> 20) | ((w >> 7) & 0x1F); }
// Bit 31 is sign-extended from bit 12 up. Bit 7 goes to bit 11, bits 30..25 to 10..5, and bits
// 11..8 to 4..1; bit 0 is always zero.
uint32_t imm_b(uint32_t w) {
  return uint32_t(int32_t(w & 0x80000000) >> 19) | ((w & 0x80) << 4) | ((w >> 20) & 0x7E0) | ((w >> 7) & 0x1E);
}
uint32_t imm_j(uint32_t w) {
  return uint32_t(int32_t(w & 0x80000000) >> 11) | (w & 0xFF000) | ((w >> 9) & 0x800) | ((w >> 20) & 0x7FE);
}

TEST(DecoderTest, FieldsAndImmediatesOfWords) {
  // The words include all zeros and all ones, so both signs of every immediate are covered.
  for (uint32_t w : {0x00000013u, 0xFFF00093u, 0x80000063u, 0xFE5FF0EFu, 0x00C5A823u, 0x12345678u, 0xFFFFFFFFu}) {
    Rig rig;
    rig.set(kInputBase, Fp(w & 0xFFFF));
    rig.set(kInputBase + 1, Fp(w >> 16));
    const auto d = rig.witness([&](auto& x) { return exec_Decoder(x, input_word(x, 0), rig.layout()); });
    SCOPED_TRACE(w);
    EXPECT_EQ(d.opcode, Fp(w & 0x7F));
    EXPECT_EQ(d.rd, Fp((w >> 7) & 0x1F));
    EXPECT_EQ(d.funct3, Fp((w >> 12) & 7));
    EXPECT_EQ(d.rs1, Fp((w >> 15) & 0x1F));
    EXPECT_EQ(d.rs2, Fp((w >> 20) & 0x1F));
    EXPECT_EQ(d.funct7, Fp(w >> 25));
    EXPECT_EQ(joined(d.immI), imm_i(w));
    EXPECT_EQ(joined(d.immS), imm_s(w));
    EXPECT_EQ(joined(d.immB), imm_b(w));
    EXPECT_EQ(joined(d.immU), w & 0xFFFFF000);
    EXPECT_EQ(joined(d.immJ), imm_j(w));
  }
}

enum class Kind { Reg, Load, Store };
struct OpCase {
  const char* name;
  std::vector<uint32_t> inputs;
  std::function<std::array<uint32_t, 3>(WitnessMode&, Layout)> run;  // writeRd (or 0), value, newPc (or 0)
  std::array<uint32_t, 3> expect;
  std::string failure;
};

// The op runs at kOpEntry after the decoder. A result with writeRd reports its flag, value and
// newPc. A result that is itself a word, as for MUL or the shifts, reports only the value.
template <class Op>
auto reg_op(Op op) {
  return [op](WitnessMode& x, Layout l) -> std::array<uint32_t, 3> {
    const auto in = reg_input(x, l);
    const auto r = op(x, in, l + kOpEntry);
    if constexpr (requires { r.writeRd; })
      return {r.writeRd.as_u32(), joined(r.rdValue), joined(r.newPc)};
    else
      return {0, joined(r), 0};
  };
}
// The input struct type is chosen per op; a store's struct also carries rs2, read from input cells
// 8 and 9.
template <class In, class Op>
auto mem_op(Op op) {
  return [op](WitnessMode& x, Layout l) -> std::array<uint32_t, 3> {
    return {0, joined(op(x, mem_input<In>(x, l), l + kOpEntry)), 0};
  };
}

#define REG_OP(NAME) reg_op([](auto& x, const auto& in, Layout l) { return exec_##NAME(x, in, l); })
#define LOAD_OP(NAME) \
  mem_op<LoadInputStruct<Fp>>([](auto& x, const auto& in, Layout l) { return exec_##NAME(x, in, l); })

TEST(InstructionTest, ResultsAndOpcodeFailures) {
  const uint32_t pc = 0x00012000;
  const std::string fail = "[2]: eqz failure at: ";
  // SLL 33 shifts by 33 mod 32, so 3 becomes 6. MULHU of 0xFFFFFFFF squared, 0xFFFFFFFE00000001,
  // keeps the high word 0xFFFFFFFE. LB with low bits 1 and 1 takes byte 3 of 0x80111234, 0x80, and
  // sign-extends it to 0xFFFFFF80. An odd LH address fails.
  const OpCase cases[] = {
      {"SLTU 0 < 1", inst_inputs(0x00B53533, pc, 0, 1), REG_OP(OpSLTU), {1, 1, pc + 4}, ""},
      {"SLTU max < 0", inst_inputs(0x00B53533, pc, 0xFFFFFFFF, 0), REG_OP(OpSLTU), {1, 0, pc + 4}, ""},
      {"SLT -1 < 0", inst_inputs(0x00B52533, pc, 0xFFFFFFFF, 0), REG_OP(OpSLT), {1, 1, pc + 4}, ""},
      {"SLTI 5 < -1", inst_inputs(0xFFF52513, pc, 5, 0), REG_OP(OpSLTI), {1, 0, pc + 4}, ""},
      {"BEQ taken", inst_inputs(0x00B50463, pc, 7, 7), REG_OP(OpBEQ), {0, 0, pc + 8}, ""},
      {"BEQ not taken", inst_inputs(0x00B50463, pc, 7, 8), REG_OP(OpBEQ), {0, 0, pc + 4}, ""},
      {"BNE taken backwards", inst_inputs(0xFEB51EE3, pc, 7, 8), REG_OP(OpBNE), {0, 0, pc - 4}, ""},
      {"BGEU", inst_inputs(0x00B57463, pc, 9, 8), REG_OP(OpBGEU), {0, 0, pc + 8}, ""},
      {"MULHU", inst_inputs(0x02B53533, pc, 0xFFFFFFFF, 0xFFFFFFFF), REG_OP(OpMULHU), {0, 0xFFFFFFFE, 0}, ""},
      {"MULH", inst_inputs(0x02B51533, pc, 0xFFFFFFFF, 0xFFFFFFFF), REG_OP(OpMULH), {0, 0, 0}, ""},
      {"MUL", inst_inputs(0x02B50533, pc, 0x10001, 0x10001), REG_OP(OpMUL), {0, 0x20001, 0}, ""},
      {"SLLI 4", inst_inputs(0x00451513, pc, 0x80000001, 0), REG_OP(OpSLLI), {0, 0x10, 0}, ""},
      {"SLL 33", inst_inputs(0x00B51533, pc, 3, 33), REG_OP(OpSLL), {0, 6, 0}, ""},
      {"LB 0x80", {0x0003, 0, 0, 0, 1, 1, 0x1234, 0x8011}, LOAD_OP(OpLB), {0, 0xFFFFFF80, 0}, ""},
      {"LBU 0x80", {0x4003, 0, 0, 0, 1, 1, 0x1234, 0x8011}, LOAD_OP(OpLBU), {0, 0x80, 0}, ""},
      {"LH", {0x1003, 0, 0, 0, 0, 0, 0xF234, 0x8011}, LOAD_OP(OpLH), {0, 0xFFFFF234, 0}, ""},
      {"LH odd", {0x1003, 0, 0, 0, 1, 0, 0xF234, 0x8011}, LOAD_OP(OpLH), {},
       fail + "OpLH(qalgen/circuit/rv32im/v2/dsl/inst_mem.qal:98)"},
      {"SB top byte", {0x0023, 0, 0, 0, 1, 1, 0x5678, 0x1234, 0xAB, 0},
       mem_op<StoreInputStruct<Fp>>([](auto& x, const auto& in, Layout l) { return exec_OpSB(x, in, l); }),
       {0, 0xAB345678, 0}, ""},
      {"SLTU with funct3 of SLT", inst_inputs(0x00B52533, pc, 0, 1), REG_OP(OpSLTU), {},
       fail + "loc(callsite( VerifyOpcodeF3F7 ( qalgen/circuit/rv32im/v2/dsl/inst.qal :103:18) at  OpSLTU ( "
              "qalgen/circuit/rv32im/v2/dsl/inst_misc.qal :121:20)))"},
      {"BEQ on an ALU word", inst_inputs(0x00B50533, pc, 0, 1), REG_OP(OpBEQ), {},
       fail + "loc(callsite( VerifyOpcodeF3 ( qalgen/circuit/rv32im/v2/dsl/inst.qal :96:19) at  OpBEQ ( "
              "qalgen/circuit/rv32im/v2/dsl/inst_misc.qal :159:18)))"},
      {"MUL with funct7 0", inst_inputs(0x00B50533, pc, 0, 1), REG_OP(OpMUL), {},
       fail + "loc(callsite( VerifyOpcodeF3F7 ( qalgen/circuit/rv32im/v2/dsl/inst.qal :104:18) at  OpMUL ( "
              "qalgen/circuit/rv32im/v2/dsl/inst_mul.qal :63:20)))"},
  };
  for (const OpCase& c : cases) {
    Rig rig;
    for (size_t k = 0; k < c.inputs.size(); ++k) rig.set(static_cast<uint16_t>(kInputBase + k), Fp(c.inputs[k]));
    std::array<uint32_t, 3> got{};
    EXPECT_EQ(failure_of([&] { got = rig.witness([&](WitnessMode& x) { return c.run(x, rig.layout()); }); }),
              c.failure)
        << c.name;
    if (c.failure.empty()) { EXPECT_EQ(got, c.expect) << c.name; }
    // A failing op must not have written its first cell at kOpEntry, since its checks come before
    // any write.
    if (!c.failure.empty()) {
      EXPECT_FALSE(rig.is_set(rig.column(kOpEntry))) << c.name << ": a cell before the checks";
    }
  }
}

// v = 4 * high + low2, so 7 gives high 1 and low2 3. low2Hot is the one-hot of low2, and the flags
// report high == 0, v == 0 and low2 != 0; 2 gives highZero 1, isZero 0, low2Nonzero 1.
TEST(DecomposeLow2Test, QuotientLowBitsAndFlags) {
  struct Case {
    uint32_t v, high, low2, hot, high_zero, is_zero, nonzero;
  };
  for (const Case& c : {Case{0, 0, 0, 0, 1, 1, 0}, Case{7, 1, 3, 3, 0, 0, 1}, Case{2, 0, 2, 2, 1, 0, 1}}) {
    Rig rig;
    const auto r = rig.witness([&](auto& x) { return exec_DecomposeLow2(x, Fp(c.v), rig.layout()); });
    EXPECT_EQ(r.high, Fp(c.high));
    EXPECT_EQ(r.low2, Fp(c.low2));
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(r.low2Hot[i], Fp(i == c.hot));
    EXPECT_EQ(r.highZero, Fp(c.high_zero));
    EXPECT_EQ(r.isZero, Fp(c.is_zero));
    EXPECT_EQ(r.low2Nonzero, Fp(c.nonzero));
  }
}

// Terms by position: the opcode checks first, then the comparison's.
TEST(InstructionTermsTest, CountsInOrder) {
  Rig rig;
  struct Case {
    const char* name;
    std::function<std::string()> shape;
    size_t terms;
  };
  const Layout l = rig.layout();
  auto only_op = [&](auto op) {
    // The decoder's 17 terms come first.
    std::string s = term_shape([&](auto& x) { op(x, reg_input(x, l), l + kOpEntry); });
    // The decoder's terms are cut off so each op's own count is compared; every op's terms here
    // are non-constant.
    return s.substr(17);
  };
  const Case cases[] = {
      {"Decoder", [&] { return term_shape([&](auto& x) { exec_Decoder(x, input_word(x, 0), l); }); }, 17},
      {"OpSLT", [&] { return only_op([](auto& x, const auto& in, Layout o) { exec_OpSLT(x, in, o); }); }, 20},
      {"OpSLTI", [&] { return only_op([](auto& x, const auto& in, Layout o) { exec_OpSLTI(x, in, o); }); }, 19},
      {"OpSLTU", [&] { return only_op([](auto& x, const auto& in, Layout o) { exec_OpSLTU(x, in, o); }); }, 9},
      {"OpBEQ", [&] { return only_op([](auto& x, const auto& in, Layout o) { exec_OpBEQ(x, in, o); }); }, 11},
      {"OpBGEU", [&] { return only_op([](auto& x, const auto& in, Layout o) { exec_OpBGEU(x, in, o); }); }, 8},
      {"SplitWord", [&] { return term_shape([&](auto& x) { exec_SplitWord(x, input(x, 0), l); }); }, 3},
      {"DecomposeLow2", [&] { return term_shape([&](auto& x) { exec_DecomposeLow2(x, input(x, 0), l); }); }, 13},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shape(), std::string(c.terms, 'b')) << c.name;
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
