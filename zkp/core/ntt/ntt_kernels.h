// The block kernels behind the public transforms, in two compiled variants: portable C++ and AVX2
// (its own translation unit built with -mavx2). `ntt_kernels()` picks one at run time from the
// processor's features. All variants produce the same words bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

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
// Null when the build has no AVX2 variant.
const NttKernels* avx2_ntt_kernels();
// The variant in use: AVX2 when the processor has it, else portable.
const NttKernels& ntt_kernels();

// The forward (respectively inverse) twiddle tables of levels 1..min(n, table maximum), built on
// first use; the other direction's entries stay null.
TwiddleView forward_twiddles_for(uint32_t n);
TwiddleView inverse_twiddles_for(uint32_t n);

inline uint32_t* words(Fp* p) { return reinterpret_cast<uint32_t*>(p); }
inline const uint32_t* words(const Fp* p) { return reinterpret_cast<const uint32_t*>(p); }

}  // namespace ornix::ntt_detail
