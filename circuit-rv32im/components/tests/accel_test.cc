// Accelerator state records, the Poseidon2 rounds against the hash suite's permutation, and
// the small accelerator checks.
#include <gtest/gtest.h>

#include <random>

#include "circuit-rv32im/components/accel_state.h"
#include "circuit-rv32im/components/tests/component_rig.h"
#include "zkp/core/hash/poseidon2.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

// Witness failures are reported with the cycle in brackets; InvalidArmTest sets the cycle to 9 and
// gets "[9]". This prefix therefore fits a rig built with its default cycle.
const std::string kFail = "[2]: eqz failure at: ";

// The S-box witness returns v^7 and writes two cells: the seventh power first, then the cube. For
// v = 2 that is 128 and 8. Zero stays zero. p - 1 is -1, and odd powers of -1 stay -1, so both
// cells hold p - 1.
TEST(PoseidonRoundsTest, SBoxCells) {
  struct Case {
    uint32_t v, seventh, cube;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{2, 128, 8}, Case{Fp::kP - 1, Fp::kP - 1, Fp::kP - 1}}) {
    Rig rig;
    EXPECT_EQ(rig.witness([&](auto& x) { return exec_PoseidonSBox(x, Fp(c.v), rig.layout()); }), Fp(c.seventh));
    EXPECT_EQ(rig.entries(2), (std::vector<uint32_t>{c.seventh, c.cube}));
  }
}

// The external rounds and the internal rounds, composed as the permutation composes them,
// give the hash suite's permutation element by element.
TEST(PoseidonRoundsTest, ComposeToThePermutation) {
  // A fixed seed keeps the three random states reproducible from run to run.
  std::mt19937_64 rng(9);
  for (int trial = 0; trial < 3; ++trial) {
    Poseidon2State state;
    for (auto& e : state) e = Fp(static_cast<uint32_t>(rng() % Fp::kP));
    // Trial 0 is zeroed after its draws rather than skipping them, so trials 1 and 2 get the same
    // random states either way.
    if (trial == 0) state.fill(Fp());
    Rig rig(512);
    const Sponge<Fp> got = rig.witness([&](auto& x) {
      // The external linear layer is applied once before any round, as the permutation does;
      // without it every element of the result differs.
      Sponge<Fp> s = external_linear_layer(x, Sponge<Fp>(state));
      Layout l = rig.layout();
      // Each full round takes 48 cells of layout, so the offset moves on by 48 per call. The
      // internal rounds below take 42, which matches the 42 terms counted for them in
      // AccelTermsTest.
      auto full = [&](size_t round) {
        s = exec_Poseidon24Step(x, s, kPoseidon2RoundConstants[round], l);
        l += 48;
      };
      for (size_t r = 0; r < kPoseidon2FullRoundsHalf; ++r) full(r);
      s = exec_PoseidonInternalRounds(x, s, l);
      l += 42;
      // The second half of the full rounds starts at half + partial, skipping the constant indices
      // used by the internal rounds, so each round constant lines up with the permutation's table.
      for (size_t r = kPoseidon2FullRoundsHalf + kPoseidon2PartialRounds; r < kPoseidon2Rounds; ++r) full(r);
      return s;
    });
    // poseidon2_permute changes state in place, so the comparison below is against the permuted
    // state.
    poseidon2_permute(state);
    EXPECT_EQ(got, Sponge<Fp>(state)) << trial;
  }
  Rig zero;
  // A single internal round with a zero constant on an all-zero sponge must give zeros, because
  // the S-box and the linear mixing both map zero to zero.
  const Sponge<Fp> z = zero.witness([&](auto& x) { return exec_PoseidonInternalRound(x, Fp(), Sponge<Fp>{}, zero.layout()); });
  EXPECT_EQ(z, Sponge<Fp>{});
}

TEST(PoseidonRoundsTest, ExternalRoundOfOneUnit) {
  Rig rig;
  Sponge<Fp> s{}, c{};
  c[0] = Fp(1);
  // Only element 0 gets the constant 1, and the S-box keeps 1 as 1; every other element stays zero
  // going into the mixing.
  const Sponge<Fp> r = rig.witness([&](auto& x) { return exec_Poseidon24Step(x, s, c, rig.layout()); });
  const uint32_t col[4] = {5, 4, 1, 1};
  // The expected result repeats 5, 4, 1, 1 in every group of four and is doubled in the first
  // group. So element 0 is 10, element 1 is 8, elements 2 and 3 are 2, and element 4 is 5.
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(r[i], Fp(col[i % 4] * (i < 4 ? 2 : 1))) << i;
}

// Each builder writes 11 scalar cells followed by 24 sponge cells that must be zero. The table
// gives the 11 scalars per builder.
TEST(PoseidonStateTest, BuildersSetTheirFields) {
  struct Case {
    const char* name;
    std::function<PoseidonStateStruct<Fp>(WitnessMode&, Layout)> build;
    std::array<uint32_t, 11> fields;
  };
  const uint32_t node = 5, page = 0x400002;
  // addr counts down from 0x44000000 in steps of 8. For node 5, addr(5) = 0x43FFFFD8 and
  // addr(2*5+1) = addr(11) = 0x43FFFFA8.
  auto addr = [](uint32_t n) { return 0x44000000 - 8 * n; };
  const Case cases[] = {
      {"entry 0", [](auto& x, Layout l) { return exec_PoseidonEntryState(x, Fp(), Fp(0), l); },
       {0, 0, 0x44000000, 1, 1, 1, 22, 0, 0, 0, 0}},
      {"entry 3", [](auto& x, Layout l) { return exec_PoseidonEntryState(x, Fp(), Fp(3), l); },
       {0, 0, 0x40000000, 1, 1, 1, 22, 0, 0, 0, 3}},
      {"paging 1", [&](auto& x, Layout l) { return exec_PoseidonPagingState1(x, Fp(), Fp(node), l); },
       {0, 0, addr(node), 1, 1, 1, 18, 0, addr(2 * node + 1), 1, 0}},
      {"paging 2", [&](auto& x, Layout l) { return exec_PoseidonPagingState2(x, Fp(), Fp(page), l); },
       {0, 0, addr(page), 0, 1, 1, 18, 0, 512, 32, 1}},
      {"paging 3", [](auto& x, Layout l) { return exec_PoseidonPagingState3(x, Fp(), l); },
       {0, 0, 0x40000000, 0, 0, 0, 1, 0, 0, 0, 2}},
      {"paging 4", [&](auto& x, Layout l) { return exec_PoseidonPagingState4(x, Fp(), Fp(node), l); },
       {0, 0, addr(node), 1, 0, 2, 18, 0, addr(2 * node + 1), 1, 4}},
      {"paging 5", [&](auto& x, Layout l) { return exec_PoseidonPagingState5(x, Fp(), Fp(page), l); },
       {0, 0, addr(page), 0, 0, 2, 18, 0, 512, 32, 3}},
      {"paging 6", [](auto& x, Layout l) { return exec_PoseidonPagingState6(x, Fp(), l); },
       {0, 0, 0x44000000, 0, 0, 0, 5, 0, 0, 0, 5}},
  };
  for (const Case& c : cases) {
    Rig rig(36, 4);
    rig.witness([&](WitnessMode& x) { return c.build(x, rig.layout()); });
    std::vector<uint32_t> scalars;
    // as_u32 yields canonical integers, so the cells compare against plain numbers in the table.
    for (size_t i = 0; i < 11; ++i) scalars.push_back(rig.entry(i).as_u32());
    EXPECT_EQ(scalars, std::vector<uint32_t>(c.fields.begin(), c.fields.end())) << c.name;
    // Cells 11 to 34 are the 24 sponge cells; every builder leaves them zero.
    for (size_t i = 11; i < 35; ++i) EXPECT_EQ(rig.entry(i), Fp()) << c.name;
  }
}

// The next state keeps the address and extCheck and moves subStep from 3 to 4. It sets nextState
// to 24, and its sponge is the previous sponge run through the internal rounds.
TEST(PoseidonStateTest, NextStateCarriesFieldsAndRunsTheInternalRounds) {
  Rig rig(128, 4);
  PoseidonStateStruct<Fp> prev{};
  prev.hasStateAddr = Fp(1);
  prev.stateAddr = Fp(0x1000);
  prev.mode = Fp(1);
  prev.subStep = Fp(3);
  for (uint32_t i = 0; i < 24; ++i) prev.sponge[i] = Fp(i * 7 + 1);
  prev.extCheck = {Fp(1), Fp(2), Fp(3), Fp(4)};
  const auto next = rig.witness([&](auto& x) { return exec_Poseidon1NextState(x, prev, rig.layout()); });
  // A separate rig computes the reference rounds so it cannot overwrite the cells the first rig
  // just wrote.
  Rig rounds;
  const auto expect = rounds.witness([&](auto& x) { return exec_PoseidonInternalRounds(x, prev.sponge, rounds.layout()); });
  EXPECT_EQ(next.sponge, expect);
  EXPECT_EQ(next.nextState, Fp(24));
  EXPECT_EQ(next.subStep, Fp(4));
  EXPECT_EQ(next.stateAddr, Fp(0x1000));
  EXPECT_EQ(next.extCheck, prev.extCheck);
  // Read back at distance 0 the record is the same.
  const auto back = rig.witness([&](auto& x) { return back_PoseidonState(x, 0, rig.layout()); });
  EXPECT_EQ(back.sponge, next.sponge);
  EXPECT_EQ(back.extCheck, next.extCheck);
}

TEST(FieldToWordTest, WordsBelowThePrime) {
  struct Case {
    uint32_t v, low, high;
  };
  // The low cell is the bottom 16 bits and the high cell the rest; for example 0x12345 gives low
  // 0x2345 and high 1.
  for (const Case& c : {Case{0x78000000, 0, 0x7800}, Case{0x77FFFFFF, 0xFFFF, 0x77FF}, Case{0, 0, 0},
                        Case{0x12345, 0x2345, 1}}) {
    Rig rig;
    const auto w = rig.witness([&](auto& x) { return exec_FieldToWord(x, Fp(c.v), rig.layout()); });
    EXPECT_EQ(w.low, Fp(c.low));
    EXPECT_EQ(w.high, Fp(c.high));
    // Only the selected arm's register is written.
    EXPECT_EQ(rig.is_set(rig.column(8)), c.low == 0) << c.v;
    EXPECT_EQ(rig.is_set(rig.column(10)), c.low != 0) << c.v;
  }
}

TEST(BigIntAddrTest, AlignedAddressesOnly) {
  struct Case {
    uint32_t addr;
    std::string failure;
    uint32_t word;
  };
  // The two failures come from different checks in BigIntAddr. 0x00001000 gets past those but
  // fails in the bit decomposition.
  const Case cases[] = {
      {0xBFFF0000, kFail + "BigIntAddr(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:65)", 0},
      {0x00011002, kFail + "BigIntAddr(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:67)", 0},
      {0x00011000, "", 0x4400},
      {0x00001000, kFail + "AddrDecomposeBits(qalgen/circuit/rv32im/v2/dsl/u32.qal:87)", 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    AddrDecomposeBitsStruct<Fp> r{};
    // failure_of returns an empty string when nothing failed. r is assigned only if the witness
    // returns, so it is checked only for passing cases.
    EXPECT_EQ(failure_of([&] {
                r = rig.witness([&](auto& x) {
                  return exec_BigIntAddr(x, ValU32Struct<Fp>{Fp(c.addr & 0xFFFF), Fp(c.addr >> 16)}, Fp(1), rig.layout());
                });
              }),
              c.failure)
        << c.addr;
    if (c.failure.empty()) { EXPECT_EQ(r.addr, Fp(c.word)); }
  }
}

TEST(InvalidArmTest, WitnessStopsConstraintGoesOn) {
  Rig rig;
  rig.exec().cycle = 9;
  // Each invalid arm fails its zero check at once in witness mode, and the message carries the
  // cycle set above.
  EXPECT_EQ(failure_of([&] { rig.witness([&](auto& x) { exec_PoseidonInvalid(x); }); }),
            "[9]: eqz failure at: PoseidonInvalid(qalgen/circuit/rv32im/v2/dsl/inst_p2.qal:52)");
  EXPECT_EQ(failure_of([&] { rig.witness([&](auto& x) { exec_ShaInvalid(x); }); }),
            "[9]: eqz failure at: ShaInvalid(qalgen/circuit/rv32im/v2/dsl/inst_sha.qal:33)");
  EXPECT_EQ(failure_of([&] { rig.witness([&](auto& x) { exec_BigIntInvalid(x); }); }),
            "[9]: eqz failure at: BigIntInvalid(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:26)");
  // In listing mode the same arm yields a term instead of stopping, so the register that follows
  // still runs; that gives two terms.
  const auto terms = rig.terms([&](auto& x) {
    exec_BigIntInvalid(x);
    exec_Reg(x, x.konst(0), rig.layout());
  });
  ASSERT_EQ(terms.size(), 2u);
  // The invalid arm's term is p - 1, that is -1, which is nonzero, so the constraint cannot hold.
  EXPECT_EQ(terms[0].value[0], FpExt(Fp(Fp::kP - 1)));
}

TEST(AccelTermsTest, CountsInOrder) {
  Rig rig;
  const Layout l = rig.layout();
  EXPECT_EQ(term_shape([&](auto& x) { exec_PoseidonState(x, back_PoseidonState(x, 1, l), l); }),
            std::string(35, 'b') + "e");
  EXPECT_EQ(term_shape([&](auto& x) { exec_ShaState(x, back_ShaState(x, 1, l), l); }), std::string(7, 'b'));
  EXPECT_EQ(term_shape([&](auto& x) { exec_FieldToWord(x, input(x, 0), l); }), std::string(9, 'b'));
  EXPECT_EQ(term_shape([&](auto& x) { exec_BigIntAddr(x, input_word(x, 0), input(x, 2), l); }), std::string(17, 'b'));
  EXPECT_EQ(term_shape([&](auto& x) {
              using X = std::remove_reference_t<decltype(x)>;
              // back_Regs needs the mode type as a template argument, recovered here with
              // decltype. Its 24 registers are read one row back at l + 100, away from the cells
              // the rounds use.
              exec_PoseidonInternalRounds(x, back_Regs<X, 24>(x, 1, l + 100), l);
            }),
            std::string(42, 'b'));
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
