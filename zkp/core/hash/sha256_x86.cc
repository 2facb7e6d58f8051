// SHA-256 compression with the x86 SHA extensions (SHA-NI). The functions carry their own
// target attributes, so the rest of the library builds for the baseline processor and this
// kernel runs only where the processor reports the extensions.
#include "zkp/core/hash/sha256_impl.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace ornix::sha256_detail {

#if defined(__x86_64__)

bool sha_extensions_available() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool ssse3 = ecx & (1u << 9);
  const bool sse41 = ecx & (1u << 19);
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  const bool sha = ebx & (1u << 29);
  return ssse3 && sse41 && sha;
}

__attribute__((target("sha,sse4.1,ssse3"))) void compress_blocks_shani(Sha256State& state,
                                                                       const uint8_t* blocks,
                                                                       size_t count) {
  // Byte order of each 32-bit lane reversed: the message words are big-endian.
  const __m128i kByteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

  // The instructions keep the working variables as (A, B, E, F) and (C, D, G, H).
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));    // D C B A
  __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])); // H G F E
  tmp = _mm_shuffle_epi32(tmp, 0xB1);                                             // C D A B
  state1 = _mm_shuffle_epi32(state1, 0x1B);                                       // E F G H
  __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);                               // A B E F
  state1 = _mm_blend_epi16(state1, tmp, 0xF0);                                    // C D G H

  for (size_t b = 0; b < count; ++b, blocks += 64) {
    const __m128i abef_save = state0;
    const __m128i cdgh_save = state1;
    __m128i msg[4];
    // Sixteen groups of four rounds; the schedule for group i + 1 is finished during group i.
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
      if (i < 4) {
        msg[i] = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), kByteSwap);
      }
      __m128i m = _mm_add_epi32(
          msg[i % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * i])));
      state1 = _mm_sha256rnds2_epu32(state1, state0, m);
      if (i >= 3 && i <= 14) {
        __m128i& next = msg[(i + 1) % 4];
        next = _mm_add_epi32(next, _mm_alignr_epi8(msg[i % 4], msg[(i + 3) % 4], 4));
        next = _mm_sha256msg2_epu32(next, msg[i % 4]);
      }
      m = _mm_shuffle_epi32(m, 0x0E);
      state0 = _mm_sha256rnds2_epu32(state0, state1, m);
      if (i >= 1 && i <= 12) {
        msg[(i + 3) % 4] = _mm_sha256msg1_epu32(msg[(i + 3) % 4], msg[i % 4]);
      }
    }
    state0 = _mm_add_epi32(state0, abef_save);
    state1 = _mm_add_epi32(state1, cdgh_save);
  }

  tmp = _mm_shuffle_epi32(state0, 0x1B);          // F E B A
  state1 = _mm_shuffle_epi32(state1, 0xB1);       // D C H G
  state0 = _mm_blend_epi16(tmp, state1, 0xF0);    // D C B A
  state1 = _mm_alignr_epi8(state1, tmp, 8);       // H G F E
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}

#else

bool sha_extensions_available() { return false; }
void compress_blocks_shani(Sha256State& state, const uint8_t* blocks, size_t count) {
  compress_blocks_scalar(state, blocks, count);
}

#endif

}  // namespace ornix::sha256_detail
