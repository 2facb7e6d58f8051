// The ecall and accelerator arms over the generated layout: the checks of their own (state
// and minor in step, the pc of an ECALL, the illegal and invalid minors), the pc they hand on,
// and the cells they write against the terms of constraint mode.
#include <gtest/gtest.h>

#include "circuit-rv32im/components/arms/bigint0.h"
#include "circuit-rv32im/components/arms/ecall0.h"
#include "circuit-rv32im/components/arms/poseidon1.h"
#include "circuit-rv32im/components/arms/sha0.h"
#include "circuit-rv32im/components/tests/arm_rig.h"
#include "circuit-rv32im/layout/top_layout.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

const std::string kFail = "[3]: eqz failure at: ";
constexpr uint64_t kRow = 3;
using Txn = cpu::MemoryTransaction;

Txn rd(uint32_t addr, uint32_t word) { return {addr, 2 * kRow, word, 1, word}; }

struct Case {
  const char* name;
  int arm;  // 8 ECall0, 10 Poseidon1, 11 Sha0, 12 BigInt0
  uint32_t minor, pc, state;
  std::vector<Txn> txns;
  std::string failure;
  Next next = {};
};

template <class X>
ArmOutput<X> run_arm(X& x, int arm, const InstInputStruct<ValOf<X>>& ii) {
  const ValOf<X> cycle = x.konst(kRow);
  switch (arm) {
    case 8:
      return exec_ECall0(x, cycle, ii, cpu::kTopLayout + cpu::kECall0LayoutFirst);
    case 10:
      return exec_Poseidon1(x, cycle, ii, cpu::kTopLayout + cpu::kPoseidon1LayoutFirst);
    case 11:
      return exec_Sha0(x, cycle, ii, cpu::kTopLayout + cpu::kSha0LayoutFirst);
    default:
      return exec_BigInt0(x, cycle, ii, cpu::kTopLayout + cpu::kBigInt0LayoutFirst);
  }
}

TEST(AccelArmsTest, OwnChecksAndThePcHandedOn) {
  const std::string illegal =
      "loc(callsite( IllegalECall ( qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal :20:6) at  ECall0 ( "
      "qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal :";
  const std::vector<Txn> terminate = {rd(0x3FFFC00A, 7), rd(0x3FFFC00B, 0)};
  const Case cases[] = {
      {"terminate advances the pc", 8, 1, 0x10000, 9, terminate, "", {0x10004, 4, 1}},
      {"terminate at the top of a half", 8, 1, 0x1FFFC, 9, terminate, "", {0x20000, 4, 1}},
      {"ECALL at an unaligned pc", 8, 0, 0x10002, 48, {}, kFail + "ECall0(qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal:203)"},
      {"illegal minor 6", 8, 6, 0x10000, 14, {}, kFail + illegal + "211:18)))"},
      {"illegal minor 7", 8, 7, 0x10000, 15, {}, kFail + illegal + "212:18)))"},
      {"Poseidon1 out of step", 10, 0, 0x10000, 48, {}, kFail + "Poseidon1(qalgen/circuit/rv32im/v2/dsl/inst_p2.qal:487)"},
      {"Poseidon1 invalid", 10, 2, 0x10000, 26, {}, kFail + "PoseidonInvalid(qalgen/circuit/rv32im/v2/dsl/inst_p2.qal:52)"},
      {"Sha0 out of step", 11, 2, 0x10000, 33, {}, kFail + "Sha0(qalgen/circuit/rv32im/v2/dsl/inst_sha.qal:226)"},
      {"Sha0 invalid", 11, 5, 0x10000, 37, {}, kFail + "ShaInvalid(qalgen/circuit/rv32im/v2/dsl/inst_sha.qal:33)"},
      {"BigInt0 out of step", 12, 0, 0x10000, 41, {}, kFail + "BigInt0(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:172)"},
      {"BigInt0 invalid", 12, 3, 0x10000, 43, {}, kFail + "BigIntInvalid(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:26)"},
      {"BigInt0 entry keeps the pc", 12, 0, 0x10040, 40, {rd(0x3FFFC005, 1), rd(0x3FFFC007, 0x1000)}, "",
       {0x10040, 41, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArmRig rig;
    rig.at_cycle(kRow);
    rig.set_txns(c.txns);
    Next next{};
    const std::string failure = failure_of([&] {
      next = next_of(rig.witness([&](WitnessMode& x) { return run_arm(x, c.arm, const_input(x, c.minor, c.pc, c.state, 1)); }));
    });
    EXPECT_EQ(failure, c.failure);
    if (!c.failure.empty()) continue;
    EXPECT_EQ(next, c.next);
    EXPECT_TRUE(rig.txns_consumed(kRow));
    // Every written cell is held by the terms: they vanish, and a changed cell breaks one.
    const auto body = [&](auto& x) { run_arm(x, c.arm, const_input(x, c.minor, c.pc, c.state, 1)); };
    EXPECT_TRUE(all_zero(rig.terms(body)));
    const std::set<uint16_t> free = rig.columns_no_term_constrains(body, rig.written());
    // The carried registers and the next pc (ECall0), the state record (BigInt0) are held.
    std::set<uint16_t> held;
    if (c.arm == 8) held = {89, 90, 91, 137, 138, 140, 141};
    for (uint16_t col = 29; c.arm == 12 && col <= 50; ++col) held.insert(col);
    for (uint16_t col : held) EXPECT_FALSE(free.count(col)) << "column " << col;
  }
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
