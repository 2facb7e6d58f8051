// State 9: eight SHA-256 rounds per row, a block in eight rows. The row decodes its block
// (column 14) and group (column 15) into one-hots, takes each round's message word from
// the block input (groups 0, 1) or the message schedule (groups 2..7), runs the rounds on
// the bit windows of a and e, and ends by storing its whole shared region again.
//   a_bits[k] 16 + 32k, e_bits[k] 272 + 32k, w_bits[k] 528 + 32k; carries of round k at
//   939 + 18k (w, a, e, six each); group one-hot 1083..1090, w_from_input 1091, block
//   one-hot 1092..1095.
#pragma once

#include "circuit-keccak/kernels/sha_bits.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::circuit::keccak::cpu::step {

constexpr size_t a_col(int k) { return 16 + 32 * size_t(k); }
constexpr size_t e_col(int k) { return 272 + 32 * size_t(k); }
constexpr size_t w_col(int k) { return 528 + 32 * size_t(k); }
constexpr size_t carry_col(int k) { return 939 + 18 * size_t(k); }

// Input arm of round j: word t = 16 block + 8 group + j of the message held in the previous
// row's pieces (bytes in little-endian order, read big-endian), zero past word 49. Checks:
// the 32 word bits, then each selected half against the word's other half with its bytes
// exchanged.
template <class C>
void input_arm(C& c, int j) {
  using V = typename C::Val;
  const V g0 = c.load(1083), g1 = c.load(1084);
  const int blocks = j < 2 ? 4 : 3;
  V ph[4];
  for (int p = 0; p < blocks; ++p) ph[p] = c.load(1092 + size_t(p));
  V x_lo = c.konst(0), x_hi = c.konst(0);
  for (int g = 0; g < 2; ++g) {
    V sum_lo = c.konst(0), sum_hi = c.konst(0);
    bool any = false;
    for (int p = 0; p < blocks; ++p) {
      const int t = 16 * p + 8 * g + j;
      if (t > 49) continue;
      const V l = ph[p] * c.load(816 + 2 * size_t(t), 1), h = ph[p] * c.load(817 + 2 * size_t(t), 1);
      sum_lo = any ? sum_lo + l : l;
      sum_hi = any ? sum_hi + h : h;
      any = true;
    }
    const V sel = g == 0 ? g0 : g1;
    x_lo = g == 0 ? sel * sum_lo : x_lo + sel * sum_lo;
    x_hi = g == 0 ? sel * sum_hi : x_hi + sel * sum_hi;
  }
  const uint32_t le = (c.hint(x_lo).as_u32() & 0xFFFF) | ((c.hint(x_hi).as_u32() & 0xFFFF) << 16);
  const uint32_t w = __builtin_bswap32(le);
  V b[32];
  for (int i = 0; i < 32; ++i) b[i] = comp::bit(c, w_col(j) + size_t(i), Fp((w >> i) & 1));
  // byte n of the word: bits 8n .. 8n + 7
  auto byte = [&](int n) {
    V acc = b[8 * n];
    for (int i = 1; i < 8; ++i) acc = acc + c.konst(1u << i) * b[8 * n + i];
    return acc;
  };
  const auto k256 = c.konst(256);
  c.eqz(x_lo - (byte(3) + k256 * byte(2)));
  c.eqz(x_hi - (byte(1) + k256 * byte(0)));
}

// The schedule word W[t - n] of round k: its row (back) and its word in that row.
template <class C>
sha::Word<typename C::Val> schedule_source(C& c, int k, int n) {
  const int m = k - n;
  const int back = m >= 0 ? 0 : (7 - m) / 8;
  return sha::load_word(c, w_col(m + 8 * back), size_t(back));
}

// Schedule arm of round k: W[t] = sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16].
template <class C>
void schedule_arm(C& c, int k) {
  using V = typename C::Val;
  const auto y3 = schedule_source(c, k, 15), x = schedule_source(c, k, 2);
  const auto y2 = schedule_source(c, k, 16), y1 = schedule_source(c, k, 7);
  const auto s0 = sha::sigma0(c, y3), s1 = sha::sigma1(c, x);
  const V lo = sha::lo(c, s0) + sha::lo(c, s1) + sha::lo(c, y2) + sha::lo(c, y1);
  const V hi = sha::hi(c, s0) + sha::hi(c, s1) + sha::hi(c, y2) + sha::hi(c, y1);
  V out[32];
  comp::add32_carry3(c, carry_col(k), w_col(k), lo, hi, out);
}

// Part n of the message words: odd parts take round (n - 1) / 2's word from the block
// input, even parts compute round (n - 2) / 2's word by the message schedule.
template <class C>
void state_9_part(C& c, int n) {
  if (n % 2 == 1)
    input_arm(c, (n - 1) / 2);
  else
    schedule_arm(c, (n - 2) / 2);
}

template <class C>
void state_9(C& c) {
  using V = typename C::Val;
  using Word = sha::Word<V>;
  const V block = c.load(14), group = c.load(15);
  V gh[8], ph[4];
  comp::one_hot(c, 1083, 8, group, gh);
  const V from_input = c.put(1091, gh[0] + gh[1]);
  comp::one_hot(c, 1092, 4, block, ph);

  // Window of the working variables: A[j + 4], E[j + 4] for j = -4..7, words -4..-1 from
  // the previous row's words 4..7.
  Word A[12], E[12];
  for (int j = 1; j < 4; ++j) {
    A[j] = sha::load_word(c, a_col(4 + j), 1);
    E[j] = sha::load_word(c, e_col(4 + j), 1);
  }
  for (int k = 0; k < 8; ++k) {
    c.block(from_input, [&] { state_9_part(c, 2 * k + 1); });
    c.block(c.konst(1) - from_input, [&] { state_9_part(c, 2 * k + 2); });
    Word W;
    for (int i = 0; i < 32; ++i) W.b[i] = c.load(w_col(k) + size_t(i));
    if (k == 0) {
      E[0] = sha::load_word(c, e_col(4), 1);
      A[0] = sha::load_word(c, a_col(4), 1);
    }
    V k_lo = c.konst(0), k_hi = c.konst(0);
    for (int i = 0; i < 8; ++i) {
      const uint32_t K = kSha256RoundConstants[8 * i + k];
      const V l = gh[i] * c.konst(K & 0xFFFF), h = gh[i] * c.konst(K >> 16);
      k_lo = i == 0 ? l : k_lo + l;
      k_hi = i == 0 ? h : k_hi + h;
    }
    const Word &a = A[k + 3], &b = A[k + 2], &cc = A[k + 1], &d = A[k];
    const Word &e = E[k + 3], &f = E[k + 2], &g = E[k + 1], &h = E[k];
    const Word s1 = sha::Sigma1(c, e), chv = sha::Ch(c, e, f, g), s0 = sha::Sigma0(c, a), mj = sha::Maj(c, a, b, cc);
    const V t1_lo = sha::lo(c, h) + sha::lo(c, s1) + sha::lo(c, chv) + k_lo + sha::lo(c, W);
    const V t1_hi = sha::hi(c, h) + sha::hi(c, s1) + sha::hi(c, chv) + k_hi + sha::hi(c, W);
    const V t2_lo = sha::lo(c, s0) + sha::lo(c, mj), t2_hi = sha::hi(c, s0) + sha::hi(c, mj);
    comp::add32_carry3(c, carry_col(k) + 6, a_col(k), t1_lo + t2_lo, t1_hi + t2_hi, A[k + 4].b);
    comp::add32_carry3(c, carry_col(k) + 12, e_col(k), sha::lo(c, d) + t1_lo, sha::hi(c, d) + t1_hi, E[k + 4].b);
  }

  // Copy-through of the shared region 16..931: the windows keep the cells just set.
  comp::run_keep(c, a_col(0), 768);
  comp::run_zero(c, 784, 32);
  comp::run_carried(c, 816, 116);
}

}  // namespace ornix::circuit::keccak::cpu::step
