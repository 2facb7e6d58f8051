// Poseidon2 partial-round rows: the 21 partial rounds in one row, cell 0 stored at the start of
// each round with its S-box's fourth power, cells 1 to 23 only as running values, and the
// output with the next full round's constants already added.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "circuit-recursion/tests/chain_terms/row_terms.h"

namespace ornix::chain_terms::rec {
namespace {

constexpr size_t kRounds = 21;

// The constant added to cell 0 at the start of partial round r.
constexpr std::array<uint32_t, kRounds> kRoundConstant = {
    497520322u,  1930103076u, 1052077299u, 1540960371u, 924863639u,  1365519753u, 1726563304u,
    440300254u,  1891545577u, 822033215u,  1111544260u, 308575117u,  1708681573u, 1240419708u,
    1199068823u, 1186174623u, 1551596046u, 1886977120u, 1327682690u, 1210751726u, 1810596765u};

// The diagonal of the internal layer: y_i = (x_0 + ... + x_23) + diag_i · x_i.
constexpr std::array<uint32_t, 24> kDiagonal = {
    1083257840u, 375892129u,  111593398u,  1867716110u, 658182609u,  51866717u,   1928969209u, 1942928017u,
    1558116381u, 20525701u,   1188752902u, 106789798u,  1389833583u, 98371040u,   1001081699u, 1792686146u,
    801504236u,  1997365680u, 1461037801u, 65998480u,   1974912880u, 606789471u,  13683276u,   918610824u};

// The constants of the full round that follows, added to every output cell.
constexpr std::array<uint32_t, 24> kOutputConstant = {
    53041581u,   723038058u,  1439947916u, 1136469704u, 205609311u,  1883820770u, 14387587u,   720724951u,
    1854174607u, 1629316321u, 530151394u,  1679178250u, 1549779579u, 48375137u,   976057819u,  463976218u,
    875839332u,  1946596189u, 434078361u,  1878280202u, 1363837384u, 1470845646u, 1792450386u, 1040977421u};

// The rounds' values at a row: the S-box inputs, computed from the stored cell 0 of each
// round, and the 24 cells after each round.
struct Rounds {
  std::array<Fp, kRounds> sbox_in;
  std::array<std::array<Fp, 24>, kRounds> after;
};

// Cell 0 at the start of round r (r = 21: after the last round).
Fp cell0(const Cells& c, size_t r) { return c.data(5 + r); }

Rounds rounds(const Cells& c) {
  Rounds out;
  std::array<Fp, 24> x;
  for (size_t i = 1; i < 24; ++i) x[i] = c.data(90 + i, 1);
  for (size_t r = 0; r < kRounds; ++r) {
    const Fp t = cell0(c, r) + Fp(kRoundConstant[r]);
    out.sbox_in[r] = t;
    x[0] = c.data(29 + r) * t * t * t;
    Fp sum;
    for (const Fp& v : x) sum += v;
    for (size_t i = 0; i < 24; ++i) x[i] = sum + Fp(kDiagonal[i]) * x[i];
    out.after[r] = x;
  }
  return out;
}

X sbox_in(size_t r) {
  return X([r](const Cells& c) { return rounds(c).sbox_in[r]; });
}
X after(size_t r, size_t i) {
  return X([r, i](const Cells& c) { return rounds(c).after[r][i]; });
}

TEST(RecursionChainPoseidon2, PartialRoundRows) {
  std::vector<TermCase> terms;
  ChainTerms chain(terms, "POSEIDON2_PARTIAL", {kPartialBlock});
  chain.add(d(5) - prev_state(0));
  for (size_t r = 0; r < kRounds; ++r) {
    chain.add(d(29 + r) - sq(sq(sbox_in(r))));
    chain.add(d(6 + r) - after(r, 0));
  }
  for (size_t i = 0; i < 24; ++i) chain.add(state(i) - (after(kRounds - 1, i) + X(Fp(kOutputConstant[i]))));
  ASSERT_EQ(chain.next(), 67u);
  expect_terms(terms);
  expect_blocks({{"POSEIDON2_PARTIAL", {kPartialBlock}, code(5)}});
}

}  // namespace
}  // namespace ornix::chain_terms::rec
