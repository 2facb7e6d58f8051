// State 9: eight SHA-256 rounds per row, a block in eight rows. The row decodes its block
// (column 14) and group (column 15) into one-hots, takes each round's message word from
// the block input (groups 0, 1) or the message schedule (groups 2..7), runs the rounds on
// the bit windows of a and e, and ends by storing its whole shared region again.
//   a_bits[k] 16 + 32k, e_bits[k] 272 + 32k, w_bits[k] 528 + 32k; carries of round k at
//   939 + 18k (w, a, e, six each); group one-hot 1083..1090, w_from_input 1091, block
//   one-hot 1092..1095.
#include "circuit-keccak/kernels/row.h"
#include "circuit-keccak/kernels/sha_bits.h"
#include "circuit-keccak/kernels/steps.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::circuit::keccak::cpu {

using sha::Word;

namespace {

constexpr size_t a_col(int k) { return 16 + 32 * size_t(k); }
constexpr size_t e_col(int k) { return 272 + 32 * size_t(k); }
constexpr size_t w_col(int k) { return 528 + 32 * size_t(k); }
constexpr size_t carry_col(int k) { return 939 + 18 * size_t(k); }

// Input arm of round j: word t = 16 block + 8 group + j of the message held in the previous
// row's pieces (bytes in little-endian order, read big-endian), zero past word 49.
void input_arm(Row& r, int j) {
  const Val g0 = r.load(1083), g1 = r.load(1084);
  const int blocks = j < 2 ? 4 : 3;
  Val ph[4];
  for (int p = 0; p < blocks; ++p) ph[p] = r.load(1092 + p);
  Val x_lo, x_hi;
  for (int g = 0; g < 2; ++g) {
    Val sum_lo, sum_hi;
    for (int p = 0; p < blocks; ++p) {
      const int t = 16 * p + 8 * g + j;
      if (t > 49) continue;
      sum_lo += ph[p] * r.load(816 + 2 * t, 1);
      sum_hi += ph[p] * r.load(817 + 2 * t, 1);
    }
    x_lo += (g == 0 ? g0 : g1) * sum_lo;
    x_hi += (g == 0 ? g0 : g1) * sum_hi;
  }
  const uint32_t le = (x_lo.as_u32() & 0xFFFF) | ((x_hi.as_u32() & 0xFFFF) << 16);
  const uint32_t w = __builtin_bswap32(le);
  for (int i = 0; i < 32; ++i) r.store(w_col(j) + i, Val((w >> i) & 1));
}

// The schedule word W[t - n] of round k: its row (back) and its word in that row.
Word schedule_source(Row& r, int k, int n) {
  const int m = k - n;
  const int back = m >= 0 ? 0 : (7 - m) / 8;
  return sha::load_word(r, w_col(m + 8 * back), size_t(back));
}

// Schedule arm of round k: W[t] = sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16].
void schedule_arm(Row& r, int k) {
  const Word y3 = schedule_source(r, k, 15), x = schedule_source(r, k, 2);
  const Word y2 = schedule_source(r, k, 16), y1 = schedule_source(r, k, 7);
  const Word s0 = sha::sigma0(y3), s1 = sha::sigma1(x);
  const Val lo = sha::lo(s0) + sha::lo(s1) + sha::lo(y2) + sha::lo(y1);
  const Val hi = sha::hi(s0) + sha::hi(s1) + sha::hi(y2) + sha::hi(y1);
  comp::add32_carry3(r, carry_col(k), w_col(k), lo, hi, nullptr);
}

}  // namespace

void keccak_exec_state_9_part(int n, ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  if (n % 2 == 1)
    input_arm(r, (n - 1) / 2);
  else
    schedule_arm(r, (n - 2) / 2);
}

void keccak_exec_state_9(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  const Val block = r.load(14), group = r.load(15);
  Val gh[8], ph[4];
  comp::one_hot(r, 1083, 8, group, gh);
  const Val from_input = r.put(1091, gh[0] + gh[1]);
  comp::one_hot(r, 1092, 4, block, ph);

  // Window of the working variables: A[j + 4], E[j + 4] for j = -4..7, words -4..-1 from
  // the previous row's words 4..7.
  Word A[12], E[12];
  for (int j = 1; j < 4; ++j) {
    A[j] = sha::load_word(r, a_col(4 + j), 1);
    E[j] = sha::load_word(r, e_col(4 + j), 1);
  }
  Word W[8];
  for (int k = 0; k < 8; ++k) {
    if (comp::nonzero(from_input)) keccak_exec_state_9_part(2 * k + 1, ctx, data);
    if (comp::nonzero(Val::one() - from_input)) keccak_exec_state_9_part(2 * k + 2, ctx, data);
    for (int i = 0; i < 32; ++i) W[k].b[i] = r.load(w_col(k) + i);
    if (k == 0) {
      E[0] = sha::load_word(r, e_col(4), 1);
      A[0] = sha::load_word(r, a_col(4), 1);
    }
    Val k_lo, k_hi;
    for (int i = 0; i < 8; ++i) {
      const uint32_t K = kSha256RoundConstants[8 * i + k];
      k_lo += gh[i] * Val(K & 0xFFFF);
      k_hi += gh[i] * Val(K >> 16);
    }
    const Word &a = A[k + 3], &b = A[k + 2], &c = A[k + 1], &d = A[k];
    const Word &e = E[k + 3], &f = E[k + 2], &g = E[k + 1], &h = E[k];
    const Word s1 = sha::Sigma1(e), chv = sha::Ch(e, f, g), s0 = sha::Sigma0(a), mj = sha::Maj(a, b, c);
    const Val t1_lo = sha::lo(h) + sha::lo(s1) + sha::lo(chv) + k_lo + sha::lo(W[k]);
    const Val t1_hi = sha::hi(h) + sha::hi(s1) + sha::hi(chv) + k_hi + sha::hi(W[k]);
    const Val t2_lo = sha::lo(s0) + sha::lo(mj), t2_hi = sha::hi(s0) + sha::hi(mj);
    const bool keep = k < 7;  // round 7's words are read back by the copy-through
    comp::add32_carry3(r, carry_col(k) + 6, a_col(k), t1_lo + t2_lo, t1_hi + t2_hi, keep ? A[k + 4].b : nullptr);
    comp::add32_carry3(r, carry_col(k) + 12, e_col(k), sha::lo(d) + t1_lo, sha::hi(d) + t1_hi,
                       keep ? E[k + 4].b : nullptr);
  }

  // Copy-through of the shared region 16..931.
  for (int k = 0; k < 7; ++k) comp::run(r, a_col(k), A[k + 4].b, 32);
  comp::run_restore(r, a_col(7), 32);
  for (int k = 0; k < 7; ++k) comp::run(r, e_col(k), E[k + 4].b, 32);
  comp::run_restore(r, e_col(7), 32);
  for (int k = 0; k < 8; ++k) comp::run(r, w_col(k), W[k].b, 32);
  comp::run_zero(r, 784, 32);
  comp::run_carried(r, 816, 116);
}

}  // namespace ornix::circuit::keccak::cpu
