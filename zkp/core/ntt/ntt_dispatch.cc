/*
 * Picks the transform kernel variant at run time and builds twiddle views. The SIMD getters return
 * null when their variant is not built, the CPU is probed once on the first call, and the first
 * usable variant is cached.
 */
#include "zkp/core/ntt/ntt_kernels.h"
#include "zkp/core/ntt/twiddles.h"

namespace ornix::ntt_detail {

#ifndef ORNIX_NTT_HAVE_AVX2
const NttKernels* avx2_ntt_kernels() { return nullptr; }
#endif
#ifndef ORNIX_NTT_HAVE_AVX512
const NttKernels* avx512_ntt_kernels() { return nullptr; }
#endif

namespace {

bool cpu_supports_avx512f() {
#ifdef ORNIX_NTT_HAVE_AVX512
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
#else
  return false;
#endif
}

bool cpu_supports_avx2() {
#ifdef ORNIX_NTT_HAVE_AVX2
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace

std::span<const NttKernels* const> ntt_kernel_flavours() {
  // A function-local static, so the CPU probes run once, on the first call, even when several
  // threads make it.
  static const NttKernels* const flavours[] = {
      cpu_supports_avx512f() ? avx512_ntt_kernels() : nullptr,
      cpu_supports_avx2() ? avx2_ntt_kernels() : nullptr,
      &portable_ntt_kernels(),
  };
  return flavours;
}

const NttKernels& ntt_kernels() {
  // Walks the list fastest first; the portable entry is never null, so the loop always returns.
  static const NttKernels* chosen = [] {
    for (const NttKernels* k : ntt_kernel_flavours())
      if (k != nullptr) return k;
    return &portable_ntt_kernels();
  }();
  return *chosen;
}

TwiddleView forward_twiddles_for(uint32_t n) {
  TwiddleView view;
  // Levels above kTwiddleTableMaxLevel stay null, and the kernels then compute running twiddles
  // instead of reading a table.
  for (uint32_t k = 1; k <= n && k <= kTwiddleTableMaxLevel; ++k)
    view.fwd[k] = words(forward_twiddles(k));
  return view;
}

TwiddleView inverse_twiddles_for(uint32_t n) {
  TwiddleView view;
  for (uint32_t k = 1; k <= n && k <= kTwiddleTableMaxLevel; ++k)
    view.inv[k] = words(inverse_twiddles(k));
  return view;
}

}  // namespace ornix::ntt_detail
