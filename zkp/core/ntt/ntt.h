// Radix-2 number-theoretic transforms over BabyBear, in place, one chunk of `size` elements at a
// time. Coefficients are kept in bit-reversed order and evaluations in natural order: the forward
// transform (`ntt_evaluate`) takes bit-reversed coefficients and yields natural-order values, the
// inverse (`ntt_interpolate`) the other way round, so no reordering is needed between the two.
//
// Every function works on the whole chunks of its slice and leaves a trailing partial chunk
// untouched. `size` must be a power of two of at most 2^27; any other size stops the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/fp.h"
#include "core/fp_ext.h"
#include "zkp/core/ntt/roots_of_unity.h"

namespace ornix {

// Bit-reversed coefficients to natural-order evaluations. With expand_bits e, each chunk holds the
// output of `ntt_expand` (every aligned run of 2^e elements is one repeated coefficient), so the
// lowest e levels are skipped. e equal to log2(size) leaves the chunk as it is; e above it
// performs the full transform.
void ntt_evaluate(std::span<Fp> io, size_t size, uint32_t expand_bits);

// Natural-order evaluations to bit-reversed coefficients, scaled by 1/size: the exact inverse of
// `ntt_evaluate` with expand_bits 0.
void ntt_interpolate(std::span<Fp> io, size_t size);

// Moves element i of every chunk to position rev(i): converts between the two orders.
void ntt_bit_reverse(std::span<Fp> io, size_t size);

// For each pair of the i-th out chunk (out_size elements) and the i-th in chunk (in_size
// elements): out[j] = in[j >> expand_bits] for j < in_size << expand_bits.
void ntt_expand(std::span<Fp> out, std::span<const Fp> in, size_t out_size, size_t in_size,
                uint32_t expand_bits);

// The unscaled inverse kernel over the extension field on one chunk of 2^n elements (twiddles are
// base-field powers of ROOTS_OF_UNITY[n]); the output is bit-reversed and not yet scaled by 2^-n.
void ntt_interpolate_kernel(std::span<FpExt> io);

// The 16-element member of the extension-field inverse kernel, used by the FRI verifier.
void ext_ntt_butterfly_16(std::span<FpExt, 16> io);

// log2(size) after checking that size is a power of two of at most 2^max_log; fatal otherwise.
uint32_t ntt_log2_checked(size_t size, uint32_t max_log = kMaxRootsLog);

}  // namespace ornix
