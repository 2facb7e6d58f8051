// Internal to the hash library: the "poseidon_254" kernel flavours (AVX-512 IFMA, eight states
// at a time; scalar on mulx/adcx/adox; portable scalar), chosen once at run time.
#pragma once

#include <cstddef>
#include <span>

#include "zkp/core/hash/poseidon254.h"

namespace ornix::poseidon254_detail {

struct Kernels {
  const char* name;
  bool supported;
  void (*permute)(Poseidon254State& state);
  void (*hash_rows)(const Fp* matrix, size_t col_stride, size_t rows, size_t cols, Digest* out);
  void (*hash_pairs)(const Digest* in, size_t n, Digest* out);
};

Kernels portable_kernels();
// Only when the processor has AVX-512F and IFMA.
Kernels avx512ifma_kernels();
// Only when the processor has BMI2 and ADX; on other targets a flavour that is never chosen.
Kernels adx_kernels();

// Every flavour, fastest first; the portable one, last, is always supported.
std::span<const Kernels> kernel_flavours();
const Kernels& chosen_kernels();

}  // namespace ornix::poseidon254_detail
