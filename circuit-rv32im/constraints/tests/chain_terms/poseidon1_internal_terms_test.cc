// The end of the Poseidon1 block's internal-rounds arm (the state after the 21 rounds through
// the last internal layer, the control values carried) and its six invalid arms.
#include <gtest/gtest.h>

#include <array>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "zkp/prove/tests/chain_terms/term_forms.h"

namespace ornix::chain_terms::rv32im {
namespace {

constexpr size_t kPoseidon1 = 422, kInternalRounds = 109;
// The invalid arms of minors 2 to 7.
constexpr size_t kInvalid[6] = {185, 215, 252, 273, 282, 298};

// The diagonal of the width-24 internal linear layer, canonical values.
constexpr uint32_t kDiagonal[24] = {1083257840, 375892129,  111593398,  1867716110, 658182609,  51866717,
                                    1928969209, 1942928017, 1558116381, 20525701,   1188752902, 106789798,
                                    1389833583, 98371040,   1001081699, 1792686146, 801504236,  1997365680,
                                    1461037801, 65998480,   1974912880, 606789471,  13683276,   918610824};

// s: the state after the last S-box, before the last internal layer. Each round's S-box output
// data[72 + 2r] replaces element 0 and the internal layer follows; element 0 of s is data[112].
std::array<Fp, 24> last_sbox_state(const Cells& c) {
  std::array<Fp, 24> u;
  for (size_t i = 0; i < 24; ++i) u[i] = c.data(40 + i, 1);
  for (size_t r = 0; r < 20; ++r) {
    u[0] = c.data(72 + 2 * r);
    Fp sum;
    for (const Fp& x : u) sum += x;
    for (size_t i = 0; i < 24; ++i) u[i] = Fp(kDiagonal[i]) * u[i] + sum;
  }
  u[0] = c.data(112);
  return u;
}

Fp sum_of(const std::array<Fp, 24>& s) {
  Fp v;
  for (const Fp& x : s) v += x;
  return v;
}

// The slots the internal rounds leave for this arm: s_1 to s_23 and the sum s_0 + ... + s_18.
BaseExpr element(size_t i) {
  return [i](const Cells& c) { return last_sbox_state(c)[i]; };
}
const SlotRegistrar kSlots("Poseidon1 internal rounds", {
    {672, [](const Cells& c) {
       const auto s = last_sbox_state(c);
       Fp sum;
       for (size_t i = 0; i <= 18; ++i) sum += s[i];
       return sum;
     }},
    {678, element(1)},
    {679, element(2)},
    {680, element(3)},
    {681, element(4)},
    {682, element(5)},
    {683, element(6)},
    {684, element(7)},
    {685, element(8)},
    {686, element(9)},
    {687, element(10)},
    {688, element(11)},
    {689, element(12)},
    {690, element(13)},
    {691, element(14)},
    {692, element(15)},
    {693, element(16)},
    {694, element(17)},
    {695, element(18)},
    {673, element(19)},
    {674, element(20)},
    {675, element(21)},
    {676, element(22)},
    {677, element(23)},
});

TEST(ChainTermsPoseidon1Internal, ArmEnd) {
  auto at = [](size_t j) { return std::vector<size_t>{kPoseidon1, kInternalRounds, j}; };
  std::vector<TermCase> t = {
      {"next state 24", at(48), [](const Cells& c) { return Fp(24) - c.data(35); }},
      {"round counter 4", at(49), [](const Cells& c) { return Fp(4) - c.data(36); }},
  };
  for (size_t col : {29, 30, 31, 32, 33, 34, 37, 38, 39}) {
    t.push_back({"control kept", at(col + 13), [col](const Cells& c) { return c.data(col, 1) - c.data(col); }});
  }
  for (size_t i = 0; i < 24; ++i) {
    t.push_back({"last internal layer", at(53 + i), [i](const Cells& c) {
                   const auto s = last_sbox_state(c);
                   return Fp(kDiagonal[i]) * s[i] + sum_of(s) - c.data(40 + i);
                 }});
    // The same from the slots the internal rounds store: T is the sum of slots 672 to 677.
    t.push_back({"last internal layer from slots", at(53 + i), [i](const Cells& c) {
                   Fp total;
                   for (size_t k = 672; k <= 677; ++k) total += c.t(k);
                   const Fp si = i == 0 ? c.data(112) : c.t(i <= 18 ? 677 + i : 654 + i);
                   return Fp(kDiagonal[i]) * si + total - c.data(40 + i);
                 }});
  }
  expect_terms(t);
  expect_ext_terms({{"D kept", at(77), [](const Cells& c) { return (data_ext(c, 64) - data_ext(c, 64, 1)).coeffs(); }}});
}

TEST(ChainTermsPoseidon1Internal, InvalidArms) {
  std::vector<BlockCase> blocks;
  std::vector<TermCase> t;
  std::vector<ExtTermCase> ext;
  for (size_t i = 0; i < 6; ++i) {
    const size_t arm = kInvalid[i];
    blocks.push_back({"invalid arm", {kPoseidon1, arm}, [i](const Cells& c) { return c.data(23 + i); }});
    t.push_back({"invalid", {kPoseidon1, arm, 0}, [](const Cells&) { return -Fp(1); }});
    for (size_t j = 1; j <= 35; ++j)
      t.push_back({"invalid state", {kPoseidon1, arm, j}, [j](const Cells& c) { return -c.data(28 + j); }});
    ext.push_back({"invalid D", {kPoseidon1, arm, 36}, [](const Cells& c) { return data_ext(c, 64).coeffs(); }});
  }
  expect_blocks(blocks);
  expect_terms(t);
  expect_ext_terms(ext);
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
