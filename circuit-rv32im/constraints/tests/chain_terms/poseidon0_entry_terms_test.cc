// The Poseidon0 arm's own terms, its entry (a zero pc starts a fresh state; otherwise a0 to a3
// are read and give the state's controls) and the start of its consecutive-word read.
#include <gtest/gtest.h>

#include "circuit-rv32im/constraints/tests/chain_terms/cell_expr.h"

namespace ornix::circuit::rv32im_v2::chain_terms {
namespace {

// Poseidon0 is folded into the row at 421; its entry at 3 with the zero-pc branch at 4 and the
// register branch at 52, the consecutive-word read (minor 1) at 176.
constexpr size_t kPoseidon0 = 421;
const Path kEntry{kPoseidon0, 3}, kRead{kPoseidon0, 176};
const Path kZeroPc = at(kEntry, 4), kRegisters = at(kEntry, 52);

// The Poseidon0 layout: memory group j on b = 68 + 9j, its cycle look-up on e = 140 + 2j.
size_t group(size_t j) { return 68 + 9 * j; }
size_t cycle_pair(size_t j) { return 140 + 2 * j; }

constexpr int kA0 = 1073725450, kA1 = 1073725451, kA2 = 1073725452, kA3 = 1073725453;

// The extension register data[64..67].
XE ext_register() { return ext_data(64); }
// A word from its 16-bit halves as a word address: lo/4 + 2^14·hi.
X word_address(size_t lo) { return konst(-503316480) * d(lo) + pow2(14) * d(lo + 1); }

TEST(ChainTermsPoseidon0Entry, Selectors) {
  expect_blocks({
      {"Poseidon0 arm", {kPoseidon0}, d(10)},
      {"PoseidonEntry", kEntry, d(21)},
      {"zero-pc entry", kZeroPc, d(202)},
      {"register entry", kRegisters, 1 - d(202)},
      {"consecutive-word read", kRead, d(22)},
  });
}

TEST(ChainTermsPoseidon0Entry, OwnTermsAndEntry) {
  std::vector<TermCase> cases;
  BlockTerms(cases, "Poseidon0", {kPoseidon0})
      .add(0, d(193) - 2 * d(0))
      .add(1, d(195) - 2 * d(0) - 1)
      .add(2, carried(16) - 16 - d(20));
  std::vector<size_t> idle{104, 109, 113, 118, 122, 127, 131, 136, 148, 150, 152, 154};
  for (size_t c = 156; c < 188; c += 4) idle.insert(idle.end(), {c, c + 1, c + 2});
  idle.insert(idle.end(), {188, 190});
  BlockTerms(cases, "PoseidonEntry", kEntry).is_zero(0, (1 - d(18)) * (d(14, 1) + d(15, 1)), 202, 203).zeros(135, idle);

  const X f = carried_mode();
  BlockTerms zero(cases, "zero-pc entry", kZeroPc);
  zero.add(0, -d(29))
      .add(1, -d(30))
      .add(2, 648719019 * f - d(31) + 1140850688)
      .add(3, 1 - d(32))
      .add(4, 1 - d(33))
      .add(5, 1 - d(34))
      .add(6, 22 - d(35))
      .add(7, -d(36))
      .add(8, -d(37))
      .add(9, -d(38))
      .add(10, f - d(39));
  for (size_t j = 0; j < 24; ++j) zero.add(11 + j, -d(40 + j));
  zero.zeros(36, {68, 73, 77, 82, 86, 91, 95, 100, 140, 142, 144, 146});

  BlockTerms regs(cases, "register entry", kRegisters);
  const int registers[] = {kA0, kA1, kA2, kA3};
  for (size_t j = 0; j < 4; ++j) regs.memory_read(9 * j, group(j), cycle_pair(j), registers[j], read_cycle());
  regs.is_zero(36, word_address(75), 196, 197)
      .add(40, bit(d(198)))
      .add(41, bit(d(199)))
      .add(42, d(103) - pow2(15) * d(198) - pow2(14) * d(199))
      .is_zero(43, d(102), 200, 201)
      .add(47, 1 - d(196) - d(29))
      .add(48, word_address(75) - d(30))
      .add(49, word_address(93) - d(31))
      .add(50, d(198) - d(32))
      .add(51, d(199) - d(33))
      .add(52, -d(34))
      .add(53, 17 + d(196) + 31 * d(200) - d(196) * d(200) - d(35))
      .add(54, -d(36))
      .add(55, word_address(84) - d(37))
      .add(56, d(102) - d(38))
      .add(57, f - d(39));
  for (size_t j = 0; j < 24; ++j) regs.add(58 + j, -d(40 + j));
  expect_terms(cases);

  // The extension register is 0 in both branches: a full extension term.
  expect_ext_terms({
      {"zero-pc entry extension register", at(kZeroPc, 35), ext_register()},
      {"register entry extension register", at(kRegisters, 82), ext_register()},
  });
}

TEST(ChainTermsPoseidon0Entry, ConsecutiveWordReadStart) {
  std::vector<TermCase> cases;
  BlockTerms r(cases, "consecutive-word read", kRead);
  for (size_t j = 0; j < 5; ++j)
    r.memory_read(9 * j, group(j), cycle_pair(j), d(30, 1) + static_cast<int>(j), read_cycle());
  r.add(45, d(113) + 1).add(46, d(118) - 1);
  expect_terms(cases);
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::chain_terms
