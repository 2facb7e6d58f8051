// Macro-op SHA-256 rows: SHA_STATE_LOAD, SHA_FINI, SHA_LOAD (element and halves blocks) and
// SHA_EXPAND, on words of bit columns with carry-checked half sums.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "circuit-recursion/tests/chain_terms/row_terms.h"

namespace ornix::chain_terms::rec {
namespace {

// These are the sub-block positions q that macro_term takes, and the nested positions r that
// macro_nested_term takes. Every listed exponent below lands at item 0 of its block. For example,
// SHA_STATE_LOAD gives 393 − 363 − 30 = 0, and the SHA_LOAD halves block gives 422 − 363 − 54 − 5
// = 0.
constexpr size_t kStateLoad = 30, kFini = 38, kLoad = 54, kExpand = 71, kElementBlock = 2, kHalvesBlock = 5;

// A word as 32 bit polynomials, bit 0 first.
using Word = std::array<X, 32>;

// Reads the 32 consecutive data columns first..first+31 at row offset back. The a word covers
// columns 26..57, e covers 60..91 and w covers 94..125.
Word word(size_t first, size_t back) {
  Word w;
  for (size_t k = 0; k < 32; ++k) w[k] = d(first + k, back);
  return w;
}
Word a_word(size_t back = 0) { return word(26, back); }
Word e_word(size_t back = 0) { return word(60, back); }
Word w_word(size_t back = 0) { return word(94, back); }

// lo weights bits 0..15 by 2^0..2^15. hi weights bits 16..31 by the same 2^0..2^15, so each half
// lies in 0..65535 when the columns are bits.
X lo(const Word& x) {
  X s = x[0];
  for (unsigned k = 1; k < 16; ++k) s = s + pow2(k) * x[k];
  return s;
}
X hi(const Word& x) {
  X s = x[16];
  for (unsigned k = 1; k < 16; ++k) s = s + pow2(k) * x[16 + k];
  return s;
}
// Byte j covers bits 8j..8j+7, so byte 0 is the least significant.
X byte(const Word& x, size_t j) {
  X s = x[8 * j];
  for (unsigned i = 1; i < 8; ++i) s = s + pow2(i) * x[8 * j + i];
  return s;
}

// On bits this is XOR: 1,0 gives 1 and 1,1 gives 1 + 1 − 2 = 0.
X xor2(const X& x, const X& y) { return x + y - 2 * x * y; }
X xor3(const X& x, const X& y, const X& z) { return xor2(x, xor2(y, z)); }

Word bitwise(const std::function<X(size_t)>& f) {
  Word out;
  for (size_t k = 0; k < 32; ++k) out[k] = f(k);
  return out;
}
// Bit k of a right rotation by n is a[(k+n) % 32], so each sigma XORs three rotated copies.
Word big_sigma0(const Word& a) {
  return bitwise([&](size_t k) { return xor3(a[(k + 2) % 32], a[(k + 13) % 32], a[(k + 22) % 32]); });
}
Word big_sigma1(const Word& e) {
  return bitwise([&](size_t k) { return xor3(e[(k + 6) % 32], e[(k + 11) % 32], e[(k + 25) % 32]); });
}
Word small_sigma0(const Word& w) {
  // The third operand is a shift, not a rotation: the bits above k = 28 take 0 instead of
  // wrapping.
  return bitwise([&](size_t k) { return xor3(w[(k + 7) % 32], w[(k + 18) % 32], k <= 28 ? w[k + 3] : X(0)); });
}
Word small_sigma1(const Word& w) {
  return bitwise([&](size_t k) { return xor3(w[(k + 17) % 32], w[(k + 19) % 32], k <= 21 ? w[k + 10] : X(0)); });
}
// Picks f's bit where e is 1 and g's bit where e is 0.
Word ch(const Word& e, const Word& f, const Word& g) {
  return bitwise([&](size_t k) { return e[k] * f[k] + (1 - e[k]) * g[k]; });
}
Word maj(const Word& a, const Word& b, const Word& c) {
  return bitwise([&](size_t k) {
    // For bit inputs at most one of the four products is nonzero, and one is nonzero exactly when
    // at least two inputs are 1.
    return a[k] * b[k] * (1 - c[k]) + a[k] * (1 - b[k]) * c[k] + (1 - a[k]) * b[k] * c[k] + a[k] * b[k] * c[k];
  });
}

const X kInv4 = X(Fp(1509949441u));      // 2^-2
const X kInv16 = X(Fp(2013235201u));     // 2^-16
const X kMontInv = X(Fp(943718400u));    // 2^-32

// The two carry checks C(S_lo, S_hi; x; c_lo, c_hi).
std::array<X, 2> carried(const X& s_lo, const X& s_hi, const Word& x, size_t c_lo, size_t c_hi) {
  // t_lo is the carry out of the low half. u_lo must be 0 or 1, so the carry equals the digit
  // d(c_lo) plus 0 or 4. Example: s_lo = 70000 and lo(x) = 4464 give t_lo = 1; with d(c_lo) = 1,
  // u_lo = 0 and the term vanishes. The high half adds the low carry before it is split.
  const X t_lo = (s_lo - lo(x)) * kInv16;
  const X u_lo = (t_lo - d(c_lo)) * kInv4;
  const X t_hi = (s_hi + t_lo - hi(x)) * kInv16;
  const X u_hi = (t_hi - d(c_hi)) * kInv4;
  return {u_lo * (1 - u_lo), u_hi * (1 - u_hi)};
}

// The eight round constraints of a round row whose message word is the row's own.
std::vector<X> round_terms() {
  // Back n is the word n rows earlier. The new a takes T1 + T2, and the new e takes T1 plus the a
  // from four rows back.
  const Word a1 = a_word(1), a2 = a_word(2), a3 = a_word(3), a4 = a_word(4);
  const Word e1 = e_word(1), e2 = e_word(2), e3 = e_word(3), e4 = e_word(4);
  const Word w = w_word();
  // Data 17 and 18 add a further low and high half into T1.
  const X t1_lo = lo(w) + d(17) + lo(e4) + lo(ch(e1, e2, e3)) + lo(big_sigma1(e1));
  const X t1_hi = hi(w) + d(18) + hi(e4) + hi(ch(e1, e2, e3)) + hi(big_sigma1(e1));
  const X t2_lo = lo(maj(a1, a2, a3)) + lo(big_sigma0(a1));
  const X t2_hi = hi(maj(a1, a2, a3)) + hi(big_sigma0(a1));
  // The unreduced half sums of a sit in data 58 and 59, with carry digits 5 and 6. Those of e sit
  // in data 92 and 93, with digits 7 and 8.
  const auto ca = carried(d(58), d(59), a_word(), 5, 6);
  const auto ce = carried(d(92), d(93), e_word(), 7, 8);
  // add_terms numbers these in order, so moving one shifts every exponent after it.
  return {d(58) - (t1_lo + t2_lo), d(92) - (t1_lo + lo(a4)), d(59) - (t1_hi + t2_hi), d(93) - (t1_hi + hi(a4)),
          ca[0], ca[1], ce[0], ce[1]};
}

void add_terms(std::vector<TermCase>& out, const char* where, size_t q, size_t listed, const std::vector<X>& ts) {
  for (const X& t : ts) out.push_back({where, macro_term(q, listed++), t});
}

TEST(RecursionChainMacroSha, ShaStateLoad) {
  // With zero sums, the w word's halves are tied only to carry digits 9 and 10.
  const auto cw = carried(0, 0, w_word(), 9, 10);
  const auto ca = carried(d(12), d(13), a_word(), 5, 6);
  const auto ce = carried(d(17), d(18), e_word(), 7, 8);
  std::vector<TermCase> terms;
  add_terms(terms, "SHA_STATE_LOAD", kStateLoad, 393,
            {d(11) - code(18), d(16) - code(19), cw[0], cw[1], ca[0], ca[1], ce[0], ce[1]});
  expect_terms(terms);
}

TEST(RecursionChainMacroSha, ShaFini) {
  const Word a = a_word(), e = e_word();
  const auto cw = carried(0, 0, w_word(), 9, 10);
  // The row's a and e must be the sums of the words four and 68 rows back.
  const auto ca = carried(lo(a_word(4)) + lo(a_word(68)), hi(a_word(4)) + hi(a_word(68)), a, 5, 6);
  const auto ce = carried(lo(e_word(4)) + lo(e_word(68)), hi(e_word(4)) + hi(e_word(68)), e, 7, 8);
  std::vector<TermCase> terms;
  add_terms(terms, "SHA_FINI", kFini, 401,
            {cw[0], cw[1], ca[0], ca[1], ce[0], ce[1], d(11) - code(18), d(12) - (256 * byte(a, 2) + byte(a, 3)),
             d(13) - (256 * byte(a, 0) + byte(a, 1)), d(14), d(15), d(16) - code(19),
             d(17) - (256 * byte(e, 2) + byte(e, 3)), d(18) - (256 * byte(e, 0) + byte(e, 1)), d(19), d(20)});
  expect_terms(terms);
}

TEST(RecursionChainMacroSha, ShaLoad) {
  const Word w = w_word();
  // rest sums bits 0..2 and 8..31, everything except bits 3..7.
  X rest = w[0] + w[1] + w[2];
  for (size_t k = 8; k < 32; ++k) rest = rest + w[k];
  std::vector<TermCase> terms;
  add_terms(terms, "SHA_LOAD", kLoad, 417, {d(11) - code(18), d(16) - code(19)});
  const std::vector<X> element = {
      d(12) - kMontInv * (byte(w, 3) + 256 * byte(w, 2) + 65536 * byte(w, 1) + 16777216 * byte(w, 0)),
      (w[3] + w[4] + w[5] + w[6] - d(9)) * rest, w[7]};
  // d(12) and d(13) must hold the byte-swapped low and high pairs, and d(9) must be zero. The
  // −2^-16 only scales the terms.
  const std::vector<X> halves = {-kInv16 * (d(12) - byte(w, 3) - 256 * byte(w, 2)),
                                 -kInv16 * (d(13) - byte(w, 1) - 256 * byte(w, 0)), d(9)};
  // Element term i sits at exponent 419+i and halves term i at 422+i, so the two blocks follow one
  // another.
  for (size_t i = 0; i < 3; ++i) {
    terms.push_back({"SHA_LOAD element mode", macro_nested_term(kLoad, kElementBlock, 419 + i), element[i]});
    terms.push_back({"SHA_LOAD halves mode", macro_nested_term(kLoad, kHalvesBlock, 422 + i), halves[i]});
  }
  // d(10) must be zero at 425, and the eight round terms follow at 426..433.
  add_terms(terms, "SHA_LOAD", kLoad, 425, {d(10)});
  add_terms(terms, "SHA_LOAD round", kLoad, 426, round_terms());
  expect_terms(terms);
  // code(20) chooses the mode: 0 enables the element block and 1 the halves block.
  expect_blocks({
      {"SHA_LOAD element mode", {kMacroBlock, kLoad, kElementBlock}, 1 - code(20)},
      {"SHA_LOAD halves mode", {kMacroBlock, kLoad, kHalvesBlock}, code(20)},
  });
  expect_sizes({
      {"SHA_LOAD element mode", {kMacroBlock, kLoad, kElementBlock}, 3},
      {"SHA_LOAD halves mode", {kMacroBlock, kLoad, kHalvesBlock}, 3},
  });
}

TEST(RecursionChainMacroSha, ShaExpand) {
  // The SHA-256 schedule W16 + σ0(W15) + W7 + σ1(W2), taken as unreduced halves and checked with
  // carry digits 9 and 10.
  const X w_lo = lo(w_word(16)) + lo(small_sigma0(w_word(15))) + lo(w_word(7)) + lo(small_sigma1(w_word(2)));
  const X w_hi = hi(w_word(16)) + hi(small_sigma0(w_word(15))) + hi(w_word(7)) + hi(small_sigma1(w_word(2)));
  const auto cw = carried(d(126), d(127), w_word(), 9, 10);
  std::vector<TermCase> terms;
  add_terms(terms, "SHA_EXPAND", kExpand, 434,
            {d(11), d(12), d(13), d(14), d(15), d(16) - code(19), d(126) - w_lo, d(127) - w_hi, cw[0], cw[1]});
  add_terms(terms, "SHA_EXPAND round", kExpand, 444, round_terms());
  expect_terms(terms);
}

}  // namespace
}  // namespace ornix::chain_terms::rec
