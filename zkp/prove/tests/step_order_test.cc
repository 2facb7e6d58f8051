// The recorded step program is fixed by the constraint expressions, not by the order in which
// the recording happened to make their steps: C++ leaves the order of the operands of one
// expression open, so two compilers may record `a * b + c * d` either way.
#include <gtest/gtest.h>

#include "zkp/prove/tests/step_order_replay.h"
#include "zkp/prove/tests/test_circuit.h"

namespace ornix {
namespace {

// The same constraints with their operands made in one order or the other, through explicit
// temporaries: products of a sum, a chain and the value it adds, a condition and its block.
template <bool kRightFirst>
struct OperandOrderCircuit {
  ProtocolInfo tag() const { return ProtocolInfo("ORDERTEST:v1____"); }
  size_t output_count() const { return 1; }
  size_t mix_size() const { return 1; }
  std::array<size_t, 3> group_widths() const { return {1, 2, 4}; }

  template <typename C>
  typename C::Mix constraints(C& c) const {
    auto data = [&](size_t col) { return c.tap(kRegisterGroupData, col, 0); };
    // Both operands of `left op right`, the right one first when kRightFirst.
    auto both = [&](auto left, auto right) {
      if constexpr (kRightFirst) {
        auto r = right();
        auto l = left();
        return std::pair{l, r};
      } else {
        auto l = left();
        auto r = right();
        return std::pair{l, r};
      }
    };
    auto top = c.mix_start();
    // a * b + c * d
    {
      auto [ab, cd] = both([&] { return data(0) * data(1); }, [&] { return data(2) * data(3); });
      top = c.constrain(top, ab + cd);
    }
    // constrain(constrain(top, x), y): the inner chain step and y's steps in either order
    {
      auto [chain, y] = both([&] { return c.constrain(top, data(0) - c.output(0)); },
                             [&] { return c.mix(0) * data(3) - c.konst(7); });
      top = c.constrain(chain, y);
    }
    // mix_if(top, cond, block): the condition and the block in either order
    {
      auto [cond, block] = both([&] { return c.tap(kRegisterGroupCode, 1, 0) - c.konst(1); }, [&] {
        auto m = c.mix_start();
        return c.constrain(m, c.tap(kRegisterGroupAccum, 0, 0) * data(2) - c.konst(5));
      });
      top = c.mix_if(top, cond, block);
    }
    // (a - b) * (c - d) - e, the subtractions' constants first or last
    {
      auto [l, r] = both([&] { return (data(1) - c.konst(3)) * c.tap(kRegisterGroupCode, 0, 0); },
                         [&] { return data(0) + c.konst(11); });
      top = c.constrain(top, l - r);
    }
    return top;
  }
};

TEST(StepOrderTest, OperandOrderDoesNotChangeTheProgram) {
  const ConstraintSystem<OperandOrderCircuit<false>> left_first(OperandOrderCircuit<false>{});
  const ConstraintSystem<OperandOrderCircuit<true>> right_first(OperandOrderCircuit<true>{});
  testing::expect_same_program(left_first.program(), right_first.program());
  testing::expect_order_independent(left_first.program());
}

TEST(StepOrderTest, TestCircuitProgramEqualsItsRightToLeftRecording) {
  testing::FibSystem system(testing::FibCircuit{3});
  testing::expect_order_independent(system.program());
}

}  // namespace
}  // namespace ornix
