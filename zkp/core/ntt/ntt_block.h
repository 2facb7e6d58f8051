// Block-level entry points for batch drivers (the CPU compute layer): one block per call, so
// that a driver can hand blocks to its worker threads.
#pragma once

#include <cstdint>
#include <span>

#include "core/fp.h"

namespace ornix {

// out = the evaluations of the coefficients in `in` (bit-reversed) on the domain of out.size()
// points: in one pass, out[j] = in[j >> expand_bits] (as `ntt_expand`) and then `ntt_evaluate`
// with expand_bits, done piece by piece while each piece is in cache.
// Requires out.size() = in.size() << expand_bits and a power-of-two out.size() (fatal otherwise).
void ntt_expand_evaluate_block(std::span<Fp> out, std::span<const Fp> in, uint32_t expand_bits);

// io[i] = io[i] * (factors[i] * s) for every i; factors.size() must equal io.size().
void fp_mul_by_factors(std::span<Fp> io, std::span<const Fp> factors, Fp s);

// Σ a[i] * b[i]; b.size() must equal a.size().
Fp fp_dot(std::span<const Fp> a, std::span<const Fp> b);

}  // namespace ornix
