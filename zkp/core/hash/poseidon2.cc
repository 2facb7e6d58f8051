// The portable Poseidon2 permutation and sponge, and the run-time choice of the batched kernels.
#include "zkp/core/hash/poseidon2.h"

#include <cstring>
#include <string_view>

#include "common/fatal.h"
#include "zkp/core/hash/poseidon2_kernels.h"
#include "zkp/core/hash/poseidon2_rounds.h"

namespace ornix {
namespace poseidon2_detail {
namespace {

// x mod p for x < 2^38: q = floor(x * floor(2^56 / p) / 2^56) is floor(x / p) or one less.
inline uint32_t reduce38(uint64_t x) {
  constexpr uint64_t kM = (uint64_t(1) << 56) / Fp::kP;
  uint64_t q = (x * kM) >> 56;
  uint32_t r = static_cast<uint32_t>(x - q * Fp::kP);
  // q may be one short of floor(x / p), which leaves r below 2p; one subtraction brings it below
  // p.
  return r >= Fp::kP ? r - Fp::kP : r;
}

// One element per word; the S-box form is the canonical one. Linear layers add in 64 bits
// and reduce once per output.
struct ScalarOps {
  using T = uint32_t;
  // Both inputs below p keep a + b below 2^32, so the sum cannot wrap before the single
  // subtraction.
  static T add(T a, T b) { return reduce_lazy(a + b); }
  static T add_lazy(T a, T b) { return a + b; }
  static T reduce_lazy(T x) { return x >= Fp::kP ? x - Fp::kP : x; }
  static T sbox_in_full(T x, size_t round, size_t i) { return add(x, kRawConstants.full[round][i]); }
  static T sbox_in_partial(T x, size_t round) { return add(x, kRawConstants.partial[round]); }
  static T sbox_out(T x) { return x; }
  // Montgomery product; one factor may be lazy, since 2p * p < p * 2^32.
  static T mul(T a, T b) { return Fp::reduce(static_cast<uint64_t>(a) * b); }
  static T mul_by(T x, size_t k) { return mul(x, kRawConstants.mul_mont[k]); }

  // Block products below 16p, their column sums below 96p, outputs below 112p < 2^38.
  static void external_layer(T* s) {
    uint64_t y[24];
    for (size_t g = 0; g < 24; g += 4) {
      // Each group of four words is multiplied by a fixed 4x4 matrix through shared partial sums;
      // y holds the six block products.
      uint64_t x0 = s[g], x1 = s[g + 1], x2 = s[g + 2], x3 = s[g + 3];
      uint64_t t0 = x0 + x1, t1 = x2 + x3;
      uint64_t t2 = 2 * x1 + t1, t3 = 2 * x3 + t0;
      uint64_t t4 = 4 * t1 + t3, t5 = 4 * t0 + t2;
      y[g] = t3 + t5;
      y[g + 1] = t5;
      y[g + 2] = t2 + t4;
      y[g + 3] = t4;
    }
    for (size_t k = 0; k < 4; ++k) {
      uint64_t sum = y[k] + y[4 + k] + y[8 + k] + y[12 + k] + y[16 + k] + y[20 + k];
      // Each output is its block's product plus that position summed over all six blocks, so its
      // own block enters twice.
      for (size_t g = 0; g < 24; g += 4) s[g + k] = reduce38(y[g + k] + sum);
    }
  }

  static T sum23(const T* x) {
    uint64_t sum = 0;
    for (size_t i = 0; i < 23; ++i) sum += x[i];
    // 23 words below p sum to less than 23p, inside the 2^38 bound that reduce38 needs.
    return reduce38(sum);
  }
};

bool cpu_has_avx512ifma() {
#if defined(__x86_64__) || defined(__i386__)
  // __builtin_cpu_init must run before __builtin_cpu_supports; non-x86 builds report no support.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512ifma");
#else
  return false;
#endif
}

bool cpu_has_avx512f() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
#else
  return false;
#endif
}

bool cpu_has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace

void permute_words(uint32_t* s) { Poseidon2Rounds<ScalarOps>::permute(s); }

void sponge_words(const uint32_t* elems, size_t n, size_t stride, uint32_t* digest) {
  uint32_t s[kPoseidon2Width] = {};
  size_t k = 0;
  for (size_t i = 0; i < n; ++i) {
    // Elements overwrite the rate positions rather than being added to them; the capacity words
    // 16-23 carry over between blocks.
    s[k++] = elems[i * stride];
    if (k == kPoseidon2Rate) {
      permute_words(s);
      k = 0;
    }
  }
  // A partial final block is zero-padded and permuted, and n = 0 permutes the all-zero state once.
  // An exact multiple of 16 needs no extra permutation. For example, n = 17 permutes twice, and
  // the second block is element 16 followed by fifteen zeros.
  if (n == 0 || k != 0) {
    for (; k < kPoseidon2Rate; ++k) s[k] = 0;
    permute_words(s);
  }
  std::memcpy(digest, s, 8 * sizeof(uint32_t));
}

void permute_batch_scalar(uint32_t* states, size_t n) {
  for (size_t i = 0; i < n; ++i) permute_words(states + kPoseidon2Width * i);
}

void hash_rows_scalar(const uint32_t* matrix, size_t col_stride, size_t rows, size_t cols,
                      uint32_t* out) {
  // Row r starts at matrix[r] and moves col_stride words per column.
  for (size_t r = 0; r < rows; ++r) sponge_words(matrix + r, cols, col_stride, out + 8 * r);
}

void hash_pairs_scalar(const uint32_t* in, size_t n, uint32_t* out) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t s[kPoseidon2Width] = {};
    // The two 8-word children fill the 16 rate positions over a zero capacity, and one permutation
    // yields the parent.
    std::memcpy(s, in + 16 * i, 16 * sizeof(uint32_t));
    permute_words(s);
    std::memcpy(out + 8 * i, s, 8 * sizeof(uint32_t));
  }
}

std::span<const BatchKernels> batch_kernel_flavours() {
  // Entries are listed in order of preference. The CPU checks run once, when this static table is
  // first built, and the portable entry is always marked supported.
  static const BatchKernels flavours[] = {
      {"avx512ifma", cpu_has_avx512ifma(), permute_batch_avx512ifma, hash_rows_avx512ifma,
       hash_pairs_avx512ifma},
      {"avx512", cpu_has_avx512f(), permute_batch_avx512, hash_rows_avx512, hash_pairs_avx512},
      {"avx2", cpu_has_avx2(), permute_batch_avx2, hash_rows_avx2, hash_pairs_avx2},
      {"portable", true, permute_batch_scalar, hash_rows_scalar, hash_pairs_scalar},
  };
  return flavours;
}

const BatchKernels& chosen_batch_kernels() {
  // The first supported entry is picked once, on the first call, under static-initialisation
  // guarding; the scan stops at the portable entry at the latest.
  static const BatchKernels& chosen = [] () -> const BatchKernels& {
    for (const BatchKernels& k : batch_kernel_flavours())
      if (k.supported) return k;
    fatal("no Poseidon2 kernel flavour is supported");
  }();
  return chosen;
}

void check_reduced(const uint32_t* words, size_t n) {
  uint32_t bad = 0;
  // Every comparison is ORed in rather than stopping at the first word; any word of p or more
  // stops the process.
  for (size_t i = 0; i < n; ++i) bad |= words[i] > Fp::kP - 1;
  if (bad) fatal("assertion failed: elem.is_reduced()");
}

}  // namespace poseidon2_detail

using namespace poseidon2_detail;

namespace {

uint32_t* words_of(Poseidon2State* s) { return reinterpret_cast<uint32_t*>(s); }
const uint32_t* words_of(const Fp* f) { return reinterpret_cast<const uint32_t*>(f); }
const uint32_t* words_of(const Digest* d) { return reinterpret_cast<const uint32_t*>(d); }
uint32_t* words_of(Digest* d) { return reinterpret_cast<uint32_t*>(d); }

}  // namespace

bool poseidon2_simd_enabled() { return std::string_view(chosen_batch_kernels().name) != "portable"; }

const char* poseidon2_kernel_name() { return chosen_batch_kernels().name; }

void poseidon2_permute(Poseidon2State& state) { permute_words(words_of(&state)); }

void poseidon2_permute_batch(Poseidon2State* states, size_t n) {
  chosen_batch_kernels().permute_batch(words_of(states), n);
}

void poseidon2_hash_rows(const Fp* matrix, size_t col_stride, size_t rows, size_t cols, Digest* out) {
  // With at most one column only column 0 is read, so the stride is checked only for two or more
  // columns.
  ORNIX_CHECK(cols <= 1 || col_stride >= rows, "poseidon2_hash_rows: column stride below row count");
  chosen_batch_kernels().hash_rows(words_of(matrix), col_stride, rows, cols, words_of(out));
}

void poseidon2_hash_pairs(const Digest* in, size_t n, Digest* out) {
  // The check runs here, before dispatch, so every flavour sees only reduced words, sixteen per
  // pair of digests.
  check_reduced(words_of(in), 16 * n);
  chosen_batch_kernels().hash_pairs(words_of(in), n, words_of(out));
}

}  // namespace ornix
