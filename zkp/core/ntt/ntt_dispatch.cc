#include "zkp/core/ntt/ntt_kernels.h"
#include "zkp/core/ntt/twiddles.h"

namespace ornix::ntt_detail {

#ifndef ORNIX_NTT_HAVE_AVX2
const NttKernels* avx2_ntt_kernels() { return nullptr; }
#endif

const NttKernels& ntt_kernels() {
  static const NttKernels* chosen = []() -> const NttKernels* {
#ifdef ORNIX_NTT_HAVE_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return avx2_ntt_kernels();
#endif
    return &portable_ntt_kernels();
  }();
  return *chosen;
}

TwiddleView forward_twiddles_for(uint32_t n) {
  TwiddleView view;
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
