// The Div0 arm's explicit terms (the division and remainder instructions).
#include <gtest/gtest.h>

#include "circuit-rv32im/constraints/tests/chain_terms/explicit_terms.h"

namespace ornix::circuit::rv32im_v2::chain_terms {
namespace {

const SlotRegistrar kSlots("Div0", {
    {238, [](const Cells& c) { return Fp(4) * c.data(101) + c.data(102); }},  // funct3
});

// The Div0 arm is folded into the sum over the arms at weight 414; its minor arms at 310
// (data[24]), 350, 353, 359 and 387 (data[25] to data[28]).
constexpr size_t kDiv0 = 414;

TEST(ChainTermsDiv0, ArmSelectors) {
  expect_blocks({
      {"Div0 arm", {kDiv0}, [](const Cells& c) { return c.data(5); }},
      {"data[24] arm", {kDiv0, 310}, [](const Cells& c) { return c.data(24); }},
      {"data[25] arm", {kDiv0, 350}, [](const Cells& c) { return c.data(25); }},
      {"data[26] arm", {kDiv0, 353}, [](const Cells& c) { return c.data(26); }},
      {"data[27] arm", {kDiv0, 359}, [](const Cells& c) { return c.data(27); }},
      {"data[28] arm", {kDiv0, 387}, [](const Cells& c) { return c.data(28); }},
      {"U1 in data[25]", {kDiv0, 350, 73}, [](const Cells& c) { return c.data(173); }},
      {"U2 in data[25]", {kDiv0, 350, 79}, [](const Cells& c) { return c.data(174); }},
  });
}

TEST(ChainTermsDiv0, ArmTerms) {
  expect_terms({
      {"data[25] opcode", {kDiv0, 350, 0}, [](const Cells& c) { return c.data(106) - Fp(51); }},
      {"data[25] funct3", {kDiv0, 350, 1}, [](const Cells& c) { return c.t(238) - Fp(4); }},
      {"data[27] funct3", {kDiv0, 359, 1}, [](const Cells& c) { return c.t(238) - Fp(6); }},
      {"data[28] funct3", {kDiv0, 387, 1}, [](const Cells& c) { return c.t(238) - Fp(7); }},
      {"data[25] row 45", {kDiv0, 350, 45}, [](const Cells& c) { return c.data(36) - c.data(150); }},
      {"data[26] row 69", {kDiv0, 353, 69},
       [](const Cells& c) { return Fp(65536) - c.data(46) + c.data(50) - c.data(54) - Fp(65536) * c.data(175); }},
      {"U1 term 2", {kDiv0, 350, 73, 2}, [](const Cells& c) { return c.data(30) - c.data(150); }},
      {"U2 term 5", {kDiv0, 350, 79, 5}, [](const Cells& c) { return c.data(155) - Fp(32768); }},
      {"Div0 393", {kDiv0, 393}, [](const Cells& c) { return c.data(186) * c.data(187); }},
      {"Div0 405", {kDiv0, 405}, [](const Cells& c) { return c.data(202) * (Fp(1) - c.data(202)); }},
  });
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::chain_terms
