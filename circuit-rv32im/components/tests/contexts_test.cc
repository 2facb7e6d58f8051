// The two evaluation modes on registers, checks, muxes and back readers.
#include <gtest/gtest.h>

#include <random>

#include "zkp/verify/protocol_info.h"
#include "circuit-rv32im/components/mux.h"
#include "circuit-rv32im/components/u32.h"
#include "zkp/prove/constraint_system.h"
#include "zkp/verify/poly_eval.h"
#include "circuit-rv32im/components/registers.h"
#include "circuit-rv32im/components/tests/component_rig.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

// The raw words 0, p and 2p all read as the field's zero, so eqz passes; a nonzero value fails
// with the exec cycle (set to 5 here) in brackets, then the location text, which is empty when the
// location is null.
TEST(EqzTest, ZeroWordsPassAndOthersNameRowAndLocation) {
  Rig rig;
  rig.exec().cycle = 5;
  for (uint32_t word : {0u, Fp::kP, 2 * Fp::kP})
    EXPECT_EQ(failure_of([&] { rig.witness([&](auto& x) { x.eqz(Fp::from_raw(word), kRegLoc); }); }), "") << word;
  EXPECT_EQ(failure_of([&] { rig.witness([&](auto& x) { x.eqz(Fp(1), kRegLoc); }); }),
            "[5]: eqz failure at: Reg(<preamble>:6)");
  EXPECT_EQ(failure_of([&] { rig.witness([&](auto& x) { x.eqz(Fp(1), nullptr); }); }), "[5]: eqz failure at: ");
}

TEST(RegisterTest, WitnessWritesOnceAndReadsBack) {
  Rig rig;
  // exec_Reg returns the value it writes, and with the default stride of 1 entry 0 lands at column
  // kLayoutBase.
  EXPECT_EQ(rig.witness([&](auto& x) { return exec_Reg(x, Fp(42), rig.layout()); }), Fp(42));
  EXPECT_EQ(rig.entry(0), Fp(42));
  // The same value again is fine; another one is refused by the buffer.
  EXPECT_EQ(failure_of([&] { rig.witness([&](auto& x) { exec_Reg(x, Fp(42), rig.layout()); }); }), "");
  // A set cell may take its own value again but not another one, so 43 over 42 throws the buffer's
  // "Inconsistent set".
  EXPECT_EQ(failure_of([&] { rig.witness([&](auto& x) { exec_Reg(x, Fp(43), rig.layout()); }); }), "Inconsistent set");
  // An extension register takes four consecutive columns from its one entry.
  Rig ext(1, 4);
  // Rig(1, 4) has one entry with stride 4, so lanes 0..3 go to columns kLayoutBase..kLayoutBase +
  // 3. The lambda returns 0 because witness hands back the body's result.
  ext.witness([&](auto& x) {
    const ExtLanes<Fp> v = {Fp(1), Fp(2), Fp(3), Fp(4)};
    EXPECT_EQ(exec_ExtReg(x, v, ext.layout()), v);
    return 0;
  });
  for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(ext.cell(ext.column(0) + i), Fp(i + 1u));
}

// Signs in constraint mode: a register emits value - cell, an extension register cell - value
// as one extension term.
TEST(RegisterTest, ConstraintTermsHaveTheRegisterSigns) {
  // The cells are input 0 = 10, the entry's column = 3 and its lanes 1..3 = 4, 5, 6. The
  // register's one term is then value - cell and the extension's is cell - value, lane by lane.
  Rig rig(1, 4);
  rig.set(kInputBase, Fp(10));
  rig.set(rig.column(0), Fp(3));
  for (uint16_t i = 1; i < 4; ++i) rig.set(rig.column(0) + i, Fp(3u + i));
  auto reg = rig.terms([&](auto& x) { exec_Reg(x, input(x, 0), rig.layout()); });
  ASSERT_EQ(reg.size(), 1u);
  // 10 - 3 = 7.
  EXPECT_EQ(reg[0].value[0], FpExt(Fp(7)));
  auto ext = rig.terms([&](auto& x) {
    exec_ExtReg(x, ExtLanes<ValOf<std::remove_reference_t<decltype(x)>>>{input(x, 0), x.konst(0), x.konst(0), x.konst(0)}, rig.layout());
  });
  ASSERT_EQ(ext.size(), 1u);
  EXPECT_TRUE(ext[0].ext);
  // Lane by lane, cell minus value: 3 - 10, 4 - 0, 5 - 0, 6 - 0.
  EXPECT_EQ(ext[0].value[0], FpExt(Fp(3) - Fp(10), Fp(4), Fp(5), Fp(6)));
  const Rig digest_rig(16);  // a digest register takes 16 entries
  // term_shape fills every cell at random, so each of the 16 entries yields one nonzero base term,
  // even with an empty value.
  EXPECT_EQ(term_shape([&](auto& x) { exec_DigestReg(x, {}, digest_rig.layout()); }), std::string(16, 'b'));
}

TEST(MuxTest, WitnessRunsOnlyTheFirstSelectedArm) {
  Rig rig;
  struct Case {
    std::array<uint32_t, 3> selectors;
    int expect_arm;
  };
  // The first nonzero selector wins. {0,1,0} runs arm 1, {1,1,0} runs arm 0 although arm 1 is also
  // selected, and {0,0,5} shows that any nonzero value selects an arm.
  for (const Case& c : {Case{{0, 1, 0}, 1}, Case{{1, 1, 0}, 0}, Case{{0, 0, 5}, 2}}) {
    int runs = 0, arm = -1;
    const Fp r = rig.witness([&](auto& x) {
      return mux(
          x, {Fp(c.selectors[0]), Fp(c.selectors[1]), Fp(c.selectors[2])},
          [&] { return ++runs, arm = 0, Fp(10); }, [&] { return ++runs, arm = 1, Fp(11); },
          [&] { return ++runs, arm = 2, Fp(12); });
    });
    // A count of exactly 1 shows that no other arm's lambda was evaluated.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(arm, c.expect_arm);
    EXPECT_EQ(r, Fp(10u + c.expect_arm));
  }
}

TEST(MuxDeathTest, NoSelectedArmIsABrokenInvariant) {
  Rig rig;
  // With every selector zero, mux ends the process with exit code 101, so EXPECT_EXIT runs it in a
  // child process.
  EXPECT_EXIT(rig.witness([&](auto& x) { mux(x, {Fp(0), Fp(0)}, [] {}, [] {}); }), ::testing::ExitedWithCode(101),
              "Reached unreachable mux arm");
}

TEST(InRangeTest, LowInclusiveHighExclusive) {
  const struct {
    uint32_t low, mid, high, want;
  } cases[] = {{3, 3, 4, 1}, {3, 4, 4, 0}, {5, 5, 5, 0}, {0, 255, 256, 1}, {0, 256, 256, 0},
               {0, 65535, 65536, 1}, {0, kMinusOne, 65536, 0}, {4, 3, 9, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(inRange(Fp(c.low), Fp(c.mid), Fp(c.high)), Fp(c.want)) << c.low << " " << c.mid << " " << c.high;
  // The words p and 2p are the canonical 0.
  EXPECT_EQ(inRange(Fp(0), Fp::from_raw(Fp::kP), Fp(1)), Fp(1));
}

TEST(InRangeDeathTest, LowAboveHighIsABrokenInvariant) {
  // A low of 5 above a high of 4 ends the process with code 101 and the "low <= high" text.
  EXPECT_EXIT(inRange(Fp(5), Fp(0), Fp(4)), ::testing::ExitedWithCode(101), "low <= high");
}

// Constraint mode: every arm is a block under its selector, in arm order, and the result is
// the sum of selector times arm value.
TEST(MuxTest, ConstraintModeEmitsEveryArmUnderItsSelector) {
  Rig rig;
  // Columns 0..3 hold s0 = 2, s1 = 3, a = 4 and b = 5.
  for (uint16_t k = 0; k < 4; ++k) rig.set(kInputBase + k, Fp(2u + k));  // s0, s1, a, b
  Fp result;
  auto terms = rig.terms([&](auto& x) {
    const auto s0 = input(x, 0), s1 = input(x, 1), a = input(x, 2), b = input(x, 3);
    x.eqz(a, "before");
    auto r = mux(
        x, {s0, s1},
        [&] {
          x.eqz(a, "arm 0");
          return a;
        },
        [&] {
          x.eqz(b, "arm 1 first");
          x.eqz(a * b, "arm 1 second");
          return b;
        });
    x.eqz(r, "after");
    // Only constraint mode runs here, and there r is not an Fp. The guard keeps the body compiling
    // for both modes while the listed lane 0 is taken.
    if constexpr (!std::is_same_v<decltype(r), Fp>) result = r.v[0];
  });
  // Five terms: "before" at depth 0, one from arm 0, two from arm 1, each gated by its arm's
  // selector, then "after" at depth 0 on the mixed result 2*4 + 3*5 = 23.
  ASSERT_EQ(terms.size(), 5u);
  const Fp s0(2), s1(3), a(4), b(5);
  const size_t depth[] = {0, 1, 1, 1, 0};
  const Fp gated[] = {a, s0 * a, s1 * b, s1 * a * b, s0 * a + s1 * b};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(terms[i].depth, depth[i]) << i;
    EXPECT_EQ(terms[i].gated[0], FpExt(gated[i])) << i;
  }
  EXPECT_EQ(result, s0 * a + s1 * b);
}

TEST(BackReaderTest, RowZeroReadsTheLastRow) {
  Rig rig;
  // At cycle 0 a read one row back is expected to wrap to row kRows - 1 = 3, where 77 was placed.
  rig.exec().cycle = 0;
  rig.set(rig.column(0), Fp(77), kRows - 1);
  EXPECT_EQ(rig.witness([&](auto& x) { return back_Reg(x, 1, rig.layout()); }), Fp(77));
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

// Components as the constraints of a circuit of the proof system: the recorded step program
// and the point evaluation agree, and the analysis sees every term.
struct ComponentCircuit {
  ProtocolInfo tag() const { return ProtocolInfo("COMPTEST:v1_____"); }
  size_t output_count() const { return 0; }
  size_t mix_size() const { return 0; }
  std::array<size_t, 3> group_widths() const { return {1, 1, 16}; }
  template <typename C>
  typename C::Mix constraints(C& c) const {
    ConstraintMode<C> x(c);
    // IsZero takes entries from layout[0], NormalizeU32 from layout + 2 and ExtReg from layout +
    // 8, so its four lanes use columns 12..15.
    static const uint16_t layout[] = {4, 5, 6, 7, 8, 9, 10, 11, 12};
    const auto sel = x.cell(0, 0);
    mux(
        x, {sel, x.konst(1) - sel}, [&] { exec_IsZero(x, x.cell(1, 0), layout); },
        [&] { exec_NormalizeU32(x, {x.cell(2, 0), x.cell(3, 1)}, layout + 2); });
    exec_ExtReg(x, {x.cell(1, 0), x.cell(2, 0), x.konst(0), x.konst(0)}, layout + 8);
    return x.result();
  }
};

TEST(ConstraintModeTest, FeedsTheProofSystemsMachinery) {
  ConstraintSystem<ComponentCircuit> system(ComponentCircuit{});
  // The test expects 11 constraints in all, of which ExtReg adds one extension term, as
  // RegisterTest shows.
  EXPECT_EQ(system.constraint_count(), 4u + 6u + 1u);
  std::mt19937_64 rng(1);
  std::vector<FpExt> eval_us(system.taps().tap_count());
  // Each tap value gets random first two lanes, a zero third lane and 3 in the fourth.
  for (auto& u : eval_us) u = FpExt(Fp(uint32_t(rng() % Fp::kP)), Fp(uint32_t(rng() % Fp::kP)), Fp(), Fp(3));
  const FpExt mix(Fp(5), Fp(7), Fp(11), Fp(13));
  PointContext ctx(system.owned_taps(), eval_us, {}, {}, mix);
  // The recorded program, evaluated at these taps and this mix, must give the same total as
  // running constraints directly under PointContext.
  EXPECT_EQ(poly_ext_eval(system.program(), mix, eval_us, {}, {}).total, system.circuit().constraints(ctx).total);
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
