// The Poseidon1 arm's rounds: the end of the full-round step (minor data[21]) and the first 21
// internal rounds' S-box checks of the internal-round step (minor data[22]).
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "zkp/prove/tests/chain_terms/term_forms.h"
#include "core/fp_ext.h"
#include "zkp/core/hash/poseidon2_constants.h"

namespace ornix::chain_terms::rv32im {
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

// The internal layer: every element becomes D_i times itself plus the sum of all.
void internal_layer(std::array<Fp, 24>& s) {
  Fp sum;
  for (const Fp& x : s) sum += x;
  for (size_t i = 0; i < 24; ++i) s[i] = Fp(kDiag[i]) * s[i] + sum;
}

// Internal rounds on the previous row's state, the seventh-power cell data[72 + 2r] replacing
// element 0 before each layer: the state entering round `rounds`.
std::array<Fp, 24> internal_rounds(const Cells& c, size_t rounds) {
  std::array<Fp, 24> s;
  for (size_t i = 0; i < 24; ++i) s[i] = c.data(40 + i, 1);
  for (size_t r = 0; r < rounds; ++r) {
    s[0] = c.data(72 + 2 * r);
    internal_layer(s);
  }
  return s;
}

// Round r's two checks: its input u cubed against the cube cell data[73 + 2r], u times the
// cube cell's square q against the seventh-power cell data[72 + 2r].
void sbox_terms(const Cells& c, size_t r, Fp u, Fp q, Fp* terms) {
  terms[0] = u * u * u - c.data(73 + 2 * r);
  terms[1] = u * q - c.data(72 + 2 * r);
}

// Rounds 0 to 8, from the previous row's state (the squares of rounds 3 to 8 from the scratch).
std::array<Fp, 18> first_internal_round_terms(const Cells& c) {
  std::array<Fp, 18> terms;
  std::array<Fp, 24> s;
  for (size_t i = 0; i < 24; ++i) s[i] = c.data(40 + i, 1);
  for (size_t r = 0; r < 9; ++r) {
    const Fp cube = c.data(73 + 2 * r);
    sbox_terms(c, r, s[0] + internal_rc(r), r < 3 ? cube * cube : c.t(627 + r), &terms[2 * r]);
    s[0] = c.data(72 + 2 * r);
    internal_layer(s);
  }
  return terms;
}

// Rounds 9 to 20, from the state the first nine rounds leave in the scratch: round 9's input
// and elements 1 to 23; the cube cells' squares from the scratch.
std::array<Fp, 24> later_internal_round_terms(const Cells& c) {
  std::array<Fp, 24> terms;
  std::array<Fp, 24> s;
  for (size_t i = 1; i < 24; ++i) s[i] = c.t(637 + i);
  Fp u = c.t(636);
  for (size_t j = 0; j < 12; ++j) {
    const size_t r = 9 + j;
    if (j > 0) {
      s[0] = c.data(72 + 2 * (r - 1));
      internal_layer(s);
      u = s[0] + internal_rc(r);
    }
    sbox_terms(c, r, u, c.t(j == 0 ? 637 : 660 + j), &terms[2 * j]);
  }
  return terms;
}

// Element 23's S-box input in the full round: the previous state's element plus the constant
// of the full round that the one-hot data[126..133] selects (rounds 0-3 and 25-28 of the table).
Fp full_round_input_23(const Cells& c) {
  Fp u = c.data(63, 1);
  for (size_t k = 0; k < 8; ++k) u += c.data(126 + k) * kPoseidon2RoundConstants[k < 4 ? k : 21 + k][23];
  return u;
}

// The scratch slots that the rounds read with stated values, and the internal-round state
// stored for the next parts: entering round 9 (the input of round 9 and elements 1 to 23) and
// entering round 20 (elements 1 to 23, and round 20's output plus elements 1 to 18).
Fp square(Fp x) { return x * x; }
const bool kSlots = [] {
  auto& table = SlotTable::instance();
  auto add = [&](size_t slot, BaseExpr e) { table.add(slot, std::move(e), "Poseidon1 rounds"); };
  add(622, [](const Cells& c) { return full_round_input_23(c) * square(c.data(125)); });
  add(623, [](const Cells& c) { return Fp(2) * c.data(84); });
  add(624, [](const Cells& c) { return Fp(2) * c.data(96); });
  add(625, [](const Cells& c) { return Fp(2) * c.data(104); });
  add(626, [](const Cells& c) {
    const Fp f3 = c.data(72), f7 = c.data(74), f1 = c.data(76);
    return Fp(24) + f3 - Fp(24) * f7 + Fp(18) * f7 * (Fp(1) - f1) + Fp(21) * f7 * f1;
  });
  add(627, [](const Cells& c) { return (Fp(1) - c.data(72) - c.data(74)) * (c.data(36, 1) + Fp(1)); });
  add(629, [](const Cells& c) { return c.data(38, 1) - c.data(74); });
  for (size_t r = 3; r <= 8; ++r) add(627 + r, [r](const Cells& c) { return square(c.data(73 + 2 * r)); });
  add(637, [](const Cells& c) { return square(c.data(91)); });
  for (size_t j = 1; j <= 11; ++j) add(660 + j, [j](const Cells& c) { return square(c.data(91 + 2 * j)); });
  add(636, [](const Cells& c) { return internal_rounds(c, 9)[0] + internal_rc(9); });
  for (size_t i = 1; i < 24; ++i) add(637 + i, [i](const Cells& c) { return internal_rounds(c, 9)[i]; });
  for (size_t i = 1; i <= 18; ++i) add(677 + i, [i](const Cells& c) { return internal_rounds(c, 20)[i]; });
  for (size_t i = 19; i < 24; ++i) add(654 + i, [i](const Cells& c) { return internal_rounds(c, 20)[i]; });
  add(672, [](const Cells& c) {
    const auto s = internal_rounds(c, 20);
    Fp v = c.data(112);
    for (size_t i = 1; i <= 18; ++i) v += s[i];
    return v;
  });
  return true;
}();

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
       [](const Cells& c) { return full_round_input_23(c) * square(c.data(125)) - c.data(124); }},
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
  for (size_t k = 0; k < 18; ++k)
    cases.push_back({"internal rounds 0-8", {kPoseidon1, kInternalRounds, k},
                     [k](const Cells& c) { return first_internal_round_terms(c)[k]; }});
  for (size_t k = 0; k < 24; ++k)
    cases.push_back({"internal rounds 9-20", {kPoseidon1, kInternalRounds, 18 + k},
                     [k](const Cells& c) { return later_internal_round_terms(c)[k]; }});
  expect_terms(cases);
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
