// The bitwise primitive's results and range failures, and the division component against a
// host divider that answers wrongly.
#include <gtest/gtest.h>

#include "circuit-rv32im/components/bitwise.h"
#include "circuit-rv32im/components/div.h"
#include "circuit-rv32im/components/tests/component_rig.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

TEST(BitwiseTest, HalvesCombineAndOversizedOperandsFail) {
  struct Case {
    uint32_t a, b;      // 32-bit operands, or halves of 2^16 and more in the failure cases
    uint32_t a_high, b_high;
    uint32_t and_, or_, xor_;
    std::string failure;
  };
  const std::string k145 = "[2]: eqz failure at: BitwiseAndU16(qalgen/circuit/rv32im/v2/dsl/u32.qal:145)";
  const std::string k147 = "[2]: eqz failure at: BitwiseAndU16(qalgen/circuit/rv32im/v2/dsl/u32.qal:147)";
  const std::vector<Case> cases = {
      {0, 0xFFFF, 0, 0x1234, 0, 0x12340000 | 0xFFFF, 0x12340000 | 0xFFFF, ""},
      {0xABCD, 0xABCD, 0x5555, 0x5555, 0x5555ABCD, 0x5555ABCD, 0, ""},
      {0xF0F0, 0x0FF0, 0xFFFF, 0x0001, 0x000100F0, 0xFFFFFFF0, 0xFFFEFF00, ""},
      {0x10000, 1, 0, 0, 0, 0, 0, k145},
      {1, 0x10000, 0, 0, 0, 0, 0, k147},
      {0x10000, 0x10000, 0, 0, 0, 0, 0, k145},
      {1, 1, 0x10000, 0, 0, 0, 0, k145},  // the low halves pass first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    for (int op = 0; op < 3; ++op) {
      Rig rig;
      rig.set(0, Fp(c.a)), rig.set(1, Fp(c.a_high)), rig.set(2, Fp(c.b)), rig.set(3, Fp(c.b_high));
      ValU32Struct<Fp> r{};
      const std::string failure = failure_of([&] {
        r = rig.witness([&](WitnessMode& x) {
          const auto a = input_word(x, 0), b = input_word(x, 2);
          return op == 0 ? exec_BitwiseAnd(x, a, b, rig.layout())
                         : op == 1 ? exec_BitwiseOr(x, a, b, rig.layout()) : exec_BitwiseXor(x, a, b, rig.layout());
        });
      });
      EXPECT_EQ(failure, c.failure);
      if (!c.failure.empty()) continue;
      const uint32_t want = op == 0 ? c.and_ : op == 1 ? c.or_ : c.xor_;
      EXPECT_EQ(r.low.as_u32() | r.high.as_u32() << 16, want) << "op " << op;
    }
  }
}

// Witness mode with a divider that answers the given quotient and remainder.
class FixedDivider : public WitnessMode {
 public:
  FixedDivider(const WitnessMode& base, uint32_t q, uint32_t r) : WitnessMode(base), q_(q), r_(r) {}
  std::array<Fp, 4> divide(Fp, Fp, Fp, Fp, Fp) { return {Fp(q_ & 0xFFFF), Fp(q_ >> 16), Fp(r_ & 0xFFFF), Fp(r_ >> 16)}; }

 private:
  uint32_t q_, r_;
};

TEST(DoDivTest, AnswersThatBreakTheDivisionFail) {
  struct Case {
    uint32_t numer, denom, quot, rem;
    bool is_signed;
    std::string failure;
  };
  const std::string low =
      "[2]: eqz failure at: loc(callsite( AssertEqU32 ( qalgen/circuit/rv32im/v2/dsl/u32.qal :106:10) at  DoDiv ( "
      "qalgen/circuit/rv32im/v2/dsl/inst_div.qal :64:15)))";
  const std::vector<Case> cases = {
      {7, 2, 3, 1, false, ""},
      {0xFFFFFFF9, 2, 0xFFFFFFFD, 0xFFFFFFFF, true, ""},
      {7, 2, 3, 2, false, low},                                             // q d + r is not n
      {7, 2, 2, 3, false, "[2]: eqz failure at: DoDiv(qalgen/circuit/rv32im/v2/dsl/inst_div.qal:113)"},  // r too big
      {7, 0, 0, 7, false,  // a zero divisor must give all ones
       "[2]: eqz failure at: loc(callsite( AssertEqU32 ( qalgen/circuit/rv32im/v2/dsl/u32.qal :106:10) at  DoDiv ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_div.qal :102:17)))"},
      // Floor instead of truncation: the positive remainder of a negative numerator is taken as
      // the magnitude of a negative one, which is not below the divisor.
      {0xFFFFFFF9, 2, 0xFFFFFFFC, 1, true, "[2]: eqz failure at: DoDiv(qalgen/circuit/rv32im/v2/dsl/inst_div.qal:113)"},
      // An unsigned quotient whose product overflows into the high word.
      {0x10, 0x10, 0x10000001, 0, false,
       "[2]: eqz failure at: loc(callsite( AssertEqU32 ( qalgen/circuit/rv32im/v2/dsl/u32.qal :106:10) at  DoDiv ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_div.qal :67:15)))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.numer) + " / " + std::to_string(c.denom));
    Rig rig;
    rig.set(0, Fp(c.numer & 0xFFFF)), rig.set(1, Fp(c.numer >> 16)), rig.set(2, Fp(c.denom & 0xFFFF)),
        rig.set(3, Fp(c.denom >> 16));
    const std::string got = failure_of([&] {
      rig.witness([&](WitnessMode& base) {
        FixedDivider x(base, c.quot, c.rem);
        if (c.is_signed)
          exec_DoDiv<1, 0>(x, input_word(x, 0), input_word(x, 2), rig.layout());
        else
          exec_DoDiv<0, 0>(x, input_word(x, 0), input_word(x, 2), rig.layout());
        return 0;
      });
    });
    EXPECT_EQ(got, c.failure);
  }
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
