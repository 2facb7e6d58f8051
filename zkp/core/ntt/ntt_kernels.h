// The block kernels behind the public transforms, in three compiled variants: portable C++, AVX2
// and AVX-512 (each SIMD one in its own translation unit built for its instruction set).
// `ntt_kernels()` picks the fastest one the processor runs, at run time. All variants produce the
// same words bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/fp.h"

namespace ornix::ntt_detail {

// Twiddle tables of levels 1..n, indexed by level (null above the tabulated range).
struct TwiddleView {
  const uint32_t* fwd[32] = {};
  const uint32_t* inv[32] = {};
};

struct NttKernels {
  const char* name;
  // Forward transform of one block of 2^n words whose runs of 2^e words are equal (e < n).
  // With `in` non-null the block is first filled with in[j >> e] (fused expansion).
  void (*forward)(uint32_t* io, const uint32_t* in, uint32_t n, uint32_t e, const TwiddleView& tw);
  // Inverse transform of one block of 2^n words, every result multiplied by `scale`.
  void (*inverse)(uint32_t* io, uint32_t n, uint32_t scale, const TwiddleView& tw);
  // io[i] = io[i] * (factors[i] * s), i < count.
  void (*mul_factors)(uint32_t* io, const uint32_t* factors, uint32_t s, size_t count);
  // io[i] = io[i] * s, i < count.
  void (*mul_scalar)(uint32_t* io, uint32_t s, size_t count);
  // Σ a[i] * b[i], i < count.
  uint32_t (*dot)(const uint32_t* a, const uint32_t* b, size_t count);
};

const NttKernels& portable_ntt_kernels();
// Null when the build has no such variant.
const NttKernels* avx2_ntt_kernels();
const NttKernels* avx512_ntt_kernels();

// The variants fastest first: AVX-512, AVX2, portable. An entry is null when the build lacks the
// variant or this processor cannot run it; the portable one is always there.
std::span<const NttKernels* const> ntt_kernel_flavours();
// The variant in use: the first entry of ntt_kernel_flavours() that is not null.
const NttKernels& ntt_kernels();

// The forward (respectively inverse) twiddle tables of levels 1..min(n, table maximum), built on
// first use; the other direction's entries stay null.
TwiddleView forward_twiddles_for(uint32_t n);
TwiddleView inverse_twiddles_for(uint32_t n);

inline uint32_t* words(Fp* p) { return reinterpret_cast<uint32_t*>(p); }
inline const uint32_t* words(const Fp* p) { return reinterpret_cast<const uint32_t*>(p); }

}  // namespace ornix::ntt_detail
