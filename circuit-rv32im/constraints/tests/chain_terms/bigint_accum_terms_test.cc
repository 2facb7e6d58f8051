// The big-integer accumulation columns: the one-hot of the accumulation step and the state
// constraints of steps 0 to 3, extension values given lane by lane.
#include <gtest/gtest.h>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "circuit-rv32im/constraints/tests/chain_terms/shorthands.h"
#include "core/fp_ext.h"

namespace ornix::chain_terms::rv32im {
namespace {

// Four consecutive accumulator columns starting at first, read back rows earlier, as one extension
// element.
FpExt accum_ext(const Cells& c, size_t first, size_t back = 0) {
  return {c.accum(first, back), c.accum(first + 1, back), c.accum(first + 2, back), c.accum(first + 3, back)};
}
// A0, A1 and A2 occupy accumulator columns 0–11 and B occupies 19–22; the step bits sit in 12–18
// between them.
FpExt a0(const Cells& c, size_t back = 0) { return accum_ext(c, 0, back); }
FpExt a1(const Cells& c, size_t back = 0) { return accum_ext(c, 4, back); }
FpExt a2(const Cells& c, size_t back = 0) { return accum_ext(c, 8, back); }
FpExt big_b(const Cells& c) { return accum_ext(c, 19); }
FpExt z(const Cells& c) { return {c.mix(32), c.mix(33), c.mix(34), c.mix(35)}; }
// The row's sixteen coefficients in base Z, lowest first; zero off BigInt0 rows.
FpExt packed_row(const Cells& c) {
  // Sums data[13]·data[34+i]·z^i, with zi stepping through z^0 to z^15. Coefficients 3 and 5 in
  // the first two slots give 3 + 5z when data[13] = 1.
  FpExt s, zi = FpExt::one();
  for (size_t i = 0; i < 16; ++i) {
    s += zi * (c.data(13) * c.data(34 + i));
    zi *= z(c);
  }
  return s;
}
// The previous row's A0 extended by this row's packed coefficients.
FpExt p(const Cells& c) { return a0(c, 1) + packed_row(c); }

// Spreads an extension-valued function over its four lanes. Only captureless lambdas convert to
// the function pointer it takes.
ExtExpr lanes(FpExt (*f)(const Cells&)) {
  return [f](const Cells& c) { return f(c).coeffs(); };
}

TEST(ChainTermsBigIntAccum, StepOneHot) {
  std::vector<TermCase> t;
  for (size_t i = 0; i < 7; ++i)
    t.push_back({"step bit", {429 + i}, [i](const Cells& c) { return bit_check(c.accum(12 + i)); }});
  t.push_back({"step one-hot", {436}, [](const Cells& c) {
                 Fp s;
                 for (size_t i = 12; i <= 18; ++i) s += c.accum(i);
                 return s - Fp(1);
               }});
  // Step i sets accum[12 + i], so the weighted sum names the step. Step 3 gives 3, which must
  // equal data[32] when data[13] = 1; with data[13] = 0 only step 0 fits.
  t.push_back({"step index", {437}, [](const Cells& c) {
                 Fp s;
                 for (uint32_t i = 1; i < 7; ++i) s += Fp(i) * c.accum(12 + i);
                 return s - c.data(13) * c.data(32);
               }});
  expect_terms(t);
}

TEST(ChainTermsBigIntAccum, StepSelectors) {
  std::vector<BlockCase> blocks;
  // Only steps 0 to 3 have state blocks, at 438 to 441.
  for (size_t step = 0; step < 4; ++step)
    blocks.push_back({"accumulation step", {438 + step}, [step](const Cells& c) { return c.accum(12 + step); }});
  expect_blocks(blocks);
}

// Step 0 starts with A0 = 0, A1 = 1 and A2 = 0, and step 1 sets A0 = p · z^16. Step 2 moves p into
// A1. Step 3 forms B = (data[13]·data[33] − 4)·previous A1 and adds B · p to A2, while resetting
// A0 and A1.
TEST(ChainTermsBigIntAccum, StepStates) {
  const std::vector<ExtTermCase> t = {
      {"step 0: A0", {438, 0}, lanes([](const Cells& c) { return a0(c); })},
      {"step 0: A1 - 1", {438, 1}, lanes([](const Cells& c) { return a1(c) - FpExt::one(); })},
      {"step 0: A2", {438, 2}, lanes([](const Cells& c) { return a2(c); })},
      {"step 1: absorb", {439, 0}, lanes([](const Cells& c) { return a0(c) - p(c) * z(c).pow(16); })},
      {"step 1: A1 kept", {439, 1}, lanes([](const Cells& c) { return a1(c) - a1(c, 1); })},
      {"step 1: A2 kept", {439, 2}, lanes([](const Cells& c) { return a2(c) - a2(c, 1); })},
      {"step 2: A0", {440, 0}, lanes([](const Cells& c) { return a0(c); })},
      {"step 2: A1", {440, 1}, lanes([](const Cells& c) { return a1(c) - p(c); })},
      {"step 2: A2 kept", {440, 2}, lanes([](const Cells& c) { return a2(c) - a2(c, 1); })},
      {"step 3: B", {441, 0},
       lanes([](const Cells& c) { return big_b(c) - FpExt(c.data(13) * c.data(33) - Fp(4)) * a1(c, 1); })},
      {"step 3: A0", {441, 1}, lanes([](const Cells& c) { return a0(c); })},
      {"step 3: A1", {441, 2}, lanes([](const Cells& c) { return a1(c) - FpExt::one(); })},
      {"step 3: A2", {441, 3}, lanes([](const Cells& c) { return a2(c) - (a2(c, 1) + big_b(c) * p(c)); })},
  };
  expect_ext_terms(t);
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
