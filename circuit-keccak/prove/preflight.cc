/*
 * Computes every cycle of a Keccak batch on the host. BatchRun emits a first row, then for each
 * state a load row with the state hashed into a running SHA-256 chaining value, two input rows, 24
 * Keccak rounds, a store row with the result hashed, and finally done rows up to 2^po2. Each row
 * goes through push_cycle, which appends a control word and a one-hot to the pool and five
 * ScatterInfo records that point into the pool. push_words appends bit blocks and chaining values
 * and returns their offsets. keccak_preflight checks the batch, seeds the pool with 100 zero words
 * and the SHA-256 IV, and then runs the batch.
 */
#include "circuit-keccak/prove/preflight.h"

#include <array>
#include <bit>
#include <string>

#include "circuit-keccak/kernels/keccak_tables.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::circuit::keccak {

namespace {

constexpr uint32_t kZeroWords = 0;  // pool offset of 100 zero words
constexpr uint32_t kIvWords = 100;  // pool offset of the SHA-256 initial value

// n == 0 is handled on its own because v >> 64 is undefined behaviour in C++.
uint64_t rotl(uint64_t v, int n) { return n == 0 ? v : (v << n) | (v >> (64 - n)); }

// The 25-word bit block of a chaining value as the SHA-256 windows hold it: 0, 0, 0, 0, d,
// c, b, a, 0, 0, 0, 0, h, g, f, e, then nine zero words.
std::array<uint32_t, 25> sha_window(const Sha256State& cv) {
  std::array<uint32_t, 25> w{};
  for (int i = 0; i < 4; ++i) {
    w[4 + i] = cv[3 - i];
    w[12 + i] = cv[7 - i];
  }
  return w;
}

// With high 0 the result holds the low 32 bits of each of the 25 lanes, with high 1 the upper 32
// bits.
std::array<uint32_t, 25> half_words(const KeccakLanes& s, int high) {
  std::array<uint32_t, 25> w{};
  for (int l = 0; l < 25; ++l) w[l] = static_cast<uint32_t>(s[l] >> (32 * high));
  return w;
}

class BatchRun {
 public:
  explicit BatchRun(KeccakPreflight& p) : p_(p) {}

  // Rows per state: 1 load, 36 hash (4 blocks of 8 round rows and a block end), 2 input, 120 round
  // (24 times 5), 1 store and 36 hash, which is 196. For po2 14 with one state, rows 0..196 are
  // used and the other 16187 rows are done rows carrying index n.
  void run(std::span<const KeccakLanes> states, uint32_t po2) {
    const uint32_t n = static_cast<uint32_t>(states.size());
    // The first row reads the zero words for both its bits and its pieces, and its sha field is
    // the IV offset.
    p_.push_cycle(RowKind::first, 0, 0, 0, kZeroWords, kZeroWords, sha_, 0);
    for (uint32_t i = 0; i < n; ++i) {
      // The load row carries index i and every later row of the state carries i + 1, so the load
      // row keeps the previous state's index.
      const uint32_t k = i + 1;
      const uint32_t in = push_state_words(states[i]);
      // The load row shows the chaining value from before this input is hashed.
      push_bits(sha_window(cv_), RowKind::load_state, 0, 0, 0, in, i);
      sha_compress_state(in, k, 0);
      push_bits(half_words(states[i], 0), RowKind::read_input, 0, 0, 0, in, k);
      push_bits(half_words(states[i], 1), RowKind::read_input, 1, 0, 0, in, k);
      KeccakLanes a = states[i];
      for (uint8_t r = 0; r < 24; ++r) round(a, r, in, k);
      const uint32_t out = push_state_words(a);
      push_bits(sha_window(cv_), RowKind::store_state, 0, 0, 0, out, k);
      sha_compress_state(out, k, 1);
    }
    while (p_.cycles < (uint64_t{1} << po2)) p_.push_cycle(RowKind::done, 0, 0, 0, kZeroWords, kZeroWords, sha_, n);
  }

 private:
  void push_bits(const std::array<uint32_t, 25>& bits, RowKind kind, uint8_t sub, uint8_t a, uint8_t b,
                 uint32_t pieces, uint32_t index) {
    // The 25-word block becomes 800 one-bit cells in columns 16..815.
    const uint32_t off = p_.push_words(bits.data(), bits.size());
    p_.push_cycle(kind, sub, a, b, off, pieces, sha_, index);
  }

  // The 50 state words (low, high half of each lane) into the pool, and as the SHA-256
  // message with 14 zero words after them.
  uint32_t push_state_words(const KeccakLanes& s) {
    // message_ holds 64 words: 50 state words and then 14 zeros, which makes four 16-word SHA-256
    // blocks. Only the 50 state words go to the pool.
    message_.fill(0);
    for (int l = 0; l < 25; ++l) {
      message_[2 * l] = static_cast<uint32_t>(s[l]);
      message_[2 * l + 1] = static_cast<uint32_t>(s[l] >> 32);
    }
    return p_.push_words(message_.data(), 50);
  }

  // Four blocks of the message into the chaining value: eight round-group rows and a block
  // end per block. No length padding.
  void sha_compress_state(uint32_t pieces, uint32_t index, uint8_t direction) {
    for (uint8_t j = 0; j < 4; ++j) {
      uint32_t w[64];
      // Reverses the byte order of each message word before the SHA-256 schedule uses it.
      for (int t = 0; t < 16; ++t) w[t] = __builtin_bswap32(message_[16 * j + t]);
      for (int t = 16; t < 64; ++t) {
        const uint32_t s0 = std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const uint32_t s1 = std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
      }
      uint32_t v[8];
      for (int i = 0; i < 8; ++i) v[i] = cv_[i];
      uint32_t new_a[64], new_e[64];
      // Standard SHA-256 rounds. The new a and e of each round are kept for the round-group rows.
      for (int t = 0; t < 64; ++t) {
        const uint32_t S1 = std::rotr(v[4], 6) ^ std::rotr(v[4], 11) ^ std::rotr(v[4], 25);
        const uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
        const uint32_t t1 = v[7] + S1 + ch + kSha256RoundConstants[t] + w[t];
        const uint32_t S0 = std::rotr(v[0], 2) ^ std::rotr(v[0], 13) ^ std::rotr(v[0], 22);
        const uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        // Shifts the working variables down one place, so v[4] receives the old d before t1 is
        // added.
        for (int i = 7; i > 0; --i) v[i] = v[i - 1];
        v[4] += t1;
        v[0] = t1 + S0 + maj;
        new_a[t] = v[0];
        new_e[t] = v[4];
      }
      // Feed-forward: adds the working variables into the chaining value.
      for (int i = 0; i < 8; ++i) cv_[i] += v[i];
      // start is the pool offset of the chaining value before this block, and all eight round rows
      // of the block reference it.
      const uint32_t start = sha_;
      // Each row covers 8 rounds. Words 0..7 hold the new a, words 8..15 the new e, words 16..23
      // the schedule words, and word 24 stays zero.
      for (uint8_t g = 0; g < 8; ++g) {
        std::array<uint32_t, 25> bits{};
        for (int k = 0; k < 8; ++k) {
          bits[k] = new_a[8 * g + k];
          bits[8 + k] = new_e[8 * g + k];
          bits[16 + k] = w[8 * g + k];
        }
        const uint32_t off = p_.push_words(bits.data(), bits.size());
        p_.push_cycle(RowKind::sha_rounds, direction, j, g, off, pieces, start, index);
      }
      // sha_ now points at the updated chaining value, which later rows, the done rows among them,
      // reference.
      sha_ = p_.push_words(cv_.data(), 8);
      // direction is 0 for the input hash and 1 for the output hash, and j is the block number
      // 0..3.
      push_bits(sha_window(cv_), RowKind::sha_block_end, direction, j, 0, pieces, index);
    }
  }

  // One Keccak round on a: theta parities, rho and pi (both halves), chi and iota (both).
  void round(KeccakLanes& a, uint8_t r, uint32_t pieces, uint32_t index) {
    uint64_t c[5];
    // Theta parities: the parity row holds the five 64-bit column parities as ten half-words, and
    // the rest of it is zero.
    for (int x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
    std::array<uint32_t, 25> parity{};
    for (int x = 0; x < 5; ++x) {
      parity[2 * x] = static_cast<uint32_t>(c[x]);
      parity[2 * x + 1] = static_cast<uint32_t>(c[x] >> 32);
    }
    push_bits(parity, RowKind::theta, 0, 0, r, pieces, index);
    KeccakLanes b{};
    for (int out = 0; out < 25; ++out) {
      const int src = pi_source(out), x = src % 5;
      const uint64_t d = c[(x + 4) % 5] ^ rotl(c[(x + 1) % 5], 1);
      // b is the state after theta, rho and pi, with the theta term d of the source lane's column
      // applied before the rotation.
      b[out] = rotl(a[src] ^ d, kRho[src]);
    }
    push_bits(half_words(b, 0), RowKind::rho_pi_low, 0, 0, r, pieces, index);
    push_bits(half_words(b, 1), RowKind::rho_pi_high, 0, 0, r, pieces, index);
    for (int y = 0; y < 25; y += 5)
      for (int x = 0; x < 5; ++x) a[y + x] = b[y + x] ^ (~b[y + (x + 1) % 5] & b[y + (x + 2) % 5]);
    // Iota touches lane 0 only.
    a[0] ^= kRoundConstants[r];
    push_bits(half_words(a, 0), RowKind::chi_iota_low, 0, 0, r, pieces, index);
    push_bits(half_words(a, 1), RowKind::chi_iota_high, 0, 0, r, pieces, index);
  }

  KeccakPreflight& p_;
  Sha256State cv_ = kSha256Init;
  uint32_t sha_ = kIvWords;
  std::array<uint32_t, 64> message_{};
};

}  // namespace

// Checks in order: empty batch, then po2 range, then capacity. For po2 14 the capacity is (16384 -
// 1) / 196 = 83 states, and 84 states would need 1 + 196 * 84 = 16465 cycles.
Status check_keccak_batch(size_t states, uint32_t po2) {
  if (states == 0) return Error("keccak batch holds no states: the circuit proves at least one permutation");
  if (po2 < kMinPo2 || po2 > kMaxPo2)
    return Error("keccak po2 " + std::to_string(po2) + " out of range " + std::to_string(kMinPo2) + " to " +
                 std::to_string(kMaxPo2));
  if (states > batch_capacity(po2))
    return Error("keccak batch of " + std::to_string(states) + " states needs " +
                 std::to_string(batch_cycles(states)) + " cycles, more than the " +
                 std::to_string(uint64_t{1} << po2) + " rows of po2 " + std::to_string(po2) + " (at most " +
                 std::to_string(batch_capacity(po2)) + " states)");
  return {};
}

uint32_t KeccakPreflight::push_words(const uint32_t* words, size_t n) {
  const uint32_t off = static_cast<uint32_t>(pool.size());
  pool.insert(pool.end(), words, words + n);
  return off;
}

void KeccakPreflight::push_cycle(RowKind kind, uint8_t sub, uint8_t a, uint8_t b, uint32_t bits, uint32_t pieces,
                                 uint32_t sha, uint32_t index) {
  const uint32_t state = static_cast<uint32_t>(kind);
  // Byte 0 holds the kind, byte 1 sub, byte 2 a and byte 3 b.
  const uint32_t control = state | uint32_t{sub} << 8 | uint32_t{a} << 16 | uint32_t{b} << 24;
  const uint32_t control_off = static_cast<uint32_t>(pool.size());
  pool.push_back(control);
  // One-hot of the kind; for example theta (4) gives 16.
  pool.push_back(1u << state);
  const uint32_t row = cycles;
  // The control word's 4 bytes go to columns 12..15, the 12 one-hot bits to columns 0..11, 800
  // bits to columns 16..815, 50 words as 100 16-bit halves to columns 816..915, and 8 chaining
  // words as 16 halves to columns 916..931.
  scatter.push_back({control_off, row, 12, 4, 8});
  scatter.push_back({control_off + 1, row, 0, 12, 1});
  scatter.push_back({bits, row, 16, 800, 1});
  scatter.push_back({pieces, row, 816, 100, 16});
  scatter.push_back({sha, row, 916, 16, 16});
  state_index.push_back(index);
  ++cycles;
}

Result<KeccakPreflight> keccak_preflight(std::span<const KeccakLanes> states, uint32_t po2) {
  ORNIX_TRY(check_keccak_batch(states.size(), po2));
  KeccakPreflight p;
  p.inputs.assign(states.begin(), states.end());
  const size_t rows = size_t{1} << po2;
  // An exact bound for each state: 100 state words, 196 rows of 25 bits plus control and one-hot,
  // and 8 chaining-value blocks of 8 words, plus 2 words for each done row.
  p.pool.reserve(108 + states.size() * (50 * 2 + 196 * 27 + 64) + rows * 2);
  p.scatter.reserve(rows * 5);
  p.state_index.reserve(rows);
  // The 100 zero words cover the largest zero read, the 50 words of a pieces record. Words
  // 100..107 take the IV.
  p.pool.assign(108, 0);
  for (int i = 0; i < 8; ++i) p.pool[kIvWords + i] = kSha256Init[i];
  BatchRun(p).run(states, po2);
  return p;
}

}  // namespace ornix::circuit::keccak
