// Internal to the hash library: the batched Poseidon2 kernels on raw Montgomery words, in a
// portable, an AVX2, an AVX-512 and an AVX-512 IFMA flavour. Layouts are those of the batched
// functions in poseidon2.h: states are 24 consecutive words each, digests 8 consecutive words
// each. A vector flavour may only be called when the processor supports its instructions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ornix::poseidon2_detail {

// The permutation on 24 words in place.
void permute_words(uint32_t* state);
// The sponge digest (8 words) of n elements, element i at elems[i * stride].
void sponge_words(const uint32_t* elems, size_t n, size_t stride, uint32_t* digest);
// Stops the process with "assertion failed: elem.is_reduced()" when a word is above p - 1.
void check_reduced(const uint32_t* words, size_t n);

void permute_batch_scalar(uint32_t* states, size_t n);
void hash_rows_scalar(const uint32_t* matrix, size_t col_stride, size_t rows, size_t cols,
                      uint32_t* out);
void hash_pairs_scalar(const uint32_t* in, size_t n, uint32_t* out);

void permute_batch_avx2(uint32_t* states, size_t n);
void hash_rows_avx2(const uint32_t* matrix, size_t col_stride, size_t rows, size_t cols,
                    uint32_t* out);
void hash_pairs_avx2(const uint32_t* in, size_t n, uint32_t* out);

void permute_batch_avx512ifma(uint32_t* states, size_t n);
void hash_rows_avx512ifma(const uint32_t* matrix, size_t col_stride, size_t rows, size_t cols,
                          uint32_t* out);
void hash_pairs_avx512ifma(const uint32_t* in, size_t n, uint32_t* out);

void permute_batch_avx512(uint32_t* states, size_t n);
void hash_rows_avx512(const uint32_t* matrix, size_t col_stride, size_t rows, size_t cols,
                      uint32_t* out);
void hash_pairs_avx512(const uint32_t* in, size_t n, uint32_t* out);

// One flavour of the batched kernels and whether this processor can run it.
struct BatchKernels {
  const char* name;
  bool supported;
  void (*permute_batch)(uint32_t* states, size_t n);
  void (*hash_rows)(const uint32_t* matrix, size_t col_stride, size_t rows, size_t cols,
                    uint32_t* out);
  void (*hash_pairs)(const uint32_t* in, size_t n, uint32_t* out);
};

// Every flavour, fastest first; the portable one, last, is always supported.
std::span<const BatchKernels> batch_kernel_flavours();
// The fastest supported flavour, chosen once.
const BatchKernels& chosen_batch_kernels();

}  // namespace ornix::poseidon2_detail
