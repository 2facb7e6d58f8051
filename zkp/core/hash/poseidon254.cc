/*
 * Routes the poseidon_254 permutation, row hashing and pair hashing to one kernel flavour. The
 * flavour is chosen once from avx512ifma, adx and portable, tried in that order.
 */
#include "zkp/core/hash/poseidon254.h"

#include <array>

#include "zkp/core/hash/poseidon254_kernels.h"

namespace ornix {
namespace poseidon254_detail {

std::span<const Kernels> kernel_flavours() {
  static const std::array<Kernels, 3> flavours = {avx512ifma_kernels(), adx_kernels(), portable_kernels()};
  return flavours;
}

const Kernels& chosen_kernels() {
  // The choice is made on the first call and kept for the life of the process.
  static const Kernels& chosen = []() -> const Kernels& {
    for (const Kernels& k : kernel_flavours())
      if (k.supported) return k;
    // If no entry reports support, the last (portable) entry is used anyway.
    return kernel_flavours().back();
  }();
  return chosen;
}

}  // namespace poseidon254_detail

using poseidon254_detail::chosen_kernels;

void poseidon254_permute(Poseidon254State& s) { chosen_kernels().permute(s); }

void poseidon254_hash_rows(const Fp* matrix, size_t col_stride, size_t rows, size_t cols, Digest* out) {
  chosen_kernels().hash_rows(matrix, col_stride, rows, cols, out);
}

void poseidon254_hash_pairs(const Digest* in, size_t n, Digest* out) { chosen_kernels().hash_pairs(in, n, out); }

const char* poseidon254_kernel_name() { return chosen_kernels().name; }

}  // namespace ornix
