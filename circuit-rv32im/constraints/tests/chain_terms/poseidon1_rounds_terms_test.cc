// The Poseidon1 arm's rounds: the end of the full-round step (minor data[21]) and the first 21
// internal rounds' S-box checks of the internal-round step (minor data[22]).
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "circuit-rv32im/constraints/tests/chain_terms/explicit_terms.h"
#include "circuit-rv32im/constraints/tests/chain_terms/term_forms.h"
#include "core/fp_ext.h"
#include "zkp/core/hash/poseidon2_constants.h"

namespace ornix::circuit::rv32im_v2::chain_terms {
namespace {

// Element 0 of the round constants of internal rounds 0 to 9, and the internal diagonal, as
// the description gives them; the later internal rounds and the full rounds use the
// permutation's own table.
constexpr std::array<uint32_t, 10> kInternalRc = {497520322,  1930103076, 1052077299, 1540960371, 924863639,
                                                  1365519753, 1726563304, 440300254,  1891545577, 822033215};
constexpr std::array<uint32_t, 24> kDiag = {
    1083257840, 375892129,  111593398,  1867716110, 658182609,  51866717,   1928969209, 1942928017,
    1558116381, 20525701,   1188752902, 106789798,  1389833583, 98371040,   1001081699, 1792686146,
    801504236,  1997365680, 1461037801, 65998480,   1974912880, 606789471,  13683276,   918610824};

Fp internal_rc(size_t r) { return r < kInternalRc.size() ? Fp(kInternalRc[r]) : kPoseidon2RoundConstants[4 + r][0]; }

// The S-box checks of internal rounds 0 to 20 on the previous row's state: round r's input u
// (element 0 plus its constant) against its cube cell data[73 + 2r] and its seventh-power cell
// data[72 + 2r]; the seventh power replaces element 0 before the internal layer.
std::array<Fp, 42> internal_round_terms(const Cells& c) {
  std::array<Fp, 24> s;
  for (size_t i = 0; i < 24; ++i) s[i] = c.data(40 + i, 1);
  std::array<Fp, 42> terms;
  for (size_t r = 0; r < 21; ++r) {
    const Fp u = s[0] + internal_rc(r);
    const Fp cube = c.data(73 + 2 * r), seventh = c.data(72 + 2 * r);
    terms[2 * r] = u * u * u - cube;
    terms[2 * r + 1] = u * cube * cube - seventh;
    s[0] = seventh;
    Fp sum;
    for (const Fp& x : s) sum += x;
    for (size_t i = 0; i < 24; ++i) s[i] = Fp(kDiag[i]) * s[i] + sum;
  }
  return terms;
}

// The full round's S-box outputs, the even columns data[78..124].
std::array<Fp, 24> sbox_outputs(const Cells& c) {
  std::array<Fp, 24> w;
  for (size_t i = 0; i < 24; ++i) w[i] = c.data(78 + 2 * i);
  return w;
}

constexpr size_t kPoseidon1 = 422, kFullRound = 3, kInternalRounds = 109;

TEST(ChainTermsPoseidon1Rounds, Selectors) {
  expect_blocks({
      {"Poseidon1 arm", {kPoseidon1}, [](const Cells& c) { return c.data(11); }},
      {"full round", {kPoseidon1, kFullRound}, [](const Cells& c) { return c.data(21); }},
      {"internal rounds", {kPoseidon1, kInternalRounds}, [](const Cells& c) { return c.data(22); }},
  });
}

TEST(ChainTermsPoseidon1Rounds, FullRoundEnd) {
  auto at = [](size_t i) { return std::vector<size_t>{kPoseidon1, kFullRound, i}; };
  std::vector<TermCase> cases = {
      // Element 23's S-box: its input after the round constant of the selected full round
      // (one-hot data[126..133]; rounds 0-3 and 25-28 of the table), to the seventh power
      // through the cube cell data[125].
      {"S-box 23", at(69),
       [](const Cells& c) {
         Fp u = c.data(63, 1);
         for (size_t k = 0; k < 8; ++k) u += c.data(126 + k) * kPoseidon2RoundConstants[k < 4 ? k : 21 + k][23];
         return u * c.data(125) * c.data(125) - c.data(124);
       }},
      {"next state", at(76),
       [](const Cells& c) {
         const Fp f3 = c.data(72), f7 = c.data(74), f1 = c.data(76);
         return Fp(24) + f3 - Fp(24) * f7 + Fp(18) * f7 * (Fp(1) - f1) + Fp(21) * f7 * f1 - c.data(35);
       }},
      {"round counter", at(77),
       [](const Cells& c) { return (Fp(1) - c.data(72) - c.data(74)) * (c.data(36, 1) + Fp(1)) - c.data(36); }},
      {"data[37] kept", at(78), [](const Cells& c) { return c.data(37, 1) - c.data(37); }},
      {"count", at(79), [](const Cells& c) { return c.data(38, 1) - c.data(74) - c.data(38); }},
      {"data[39] kept", at(80), [](const Cells& c) { return c.data(39, 1) - c.data(39); }},
  };
  for (size_t col = 29; col <= 34; ++col)
    cases.push_back({"control kept", at(70 + col - 29), [col](const Cells& c) { return c.data(col, 1) - c.data(col); }});
  for (size_t i = 0; i < 24; ++i)
    cases.push_back({"external layer", at(81 + i),
                     [i](const Cells& c) { return poseidon2_external_row(sbox_outputs(c), i) - c.data(40 + i); }});
  expect_terms(cases);
  expect_ext_terms({{"ExtVal kept", at(105), [](const Cells& c) { return (data_ext(c, 64) - data_ext(c, 64, 1)).coeffs(); }}});
}

TEST(ChainTermsPoseidon1Rounds, InternalRounds) {
  std::vector<TermCase> cases;
  for (size_t k = 0; k < 42; ++k)
    cases.push_back({"internal round", {kPoseidon1, kInternalRounds, k},
                     [k](const Cells& c) { return internal_round_terms(c)[k]; }});
  expect_terms(cases);
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::chain_terms
