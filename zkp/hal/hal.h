// The prover's compute interface: buffer constructors and the batch operations that the STARK
// prover calls instead of looping over its arrays itself. `CpuHal` (cpu_hal.h) implements it
// on the work-stealing pool.
//
// Conventions of every operation: a buffer holding count polynomials of n elements stores them
// one after the other (polynomial r in [r*n, (r+1)*n)), so a trace matrix of n rows is
// column-major. Operations take their buffer accesses on the calling thread, hand disjoint
// units to the workers and return when all work is done. A written buffer must not share its
// storage with another argument of the same call. Size mismatches are broken invariants and
// stop the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/digest.h"
#include "core/fp.h"
#include "core/fp_ext.h"
#include "zkp/core/hash/hash_suite.h"
#include "zkp/hal/cpu_buffer.h"

namespace ornix {

// The points at which combination block k (the entry's position in its list) must vanish.
struct ComboPoints {
  uint64_t index = 0;
  std::vector<FpExt> points;
};

class Hal {
 public:
  virtual ~Hal() = default;

  // ---- Buffer constructors (offset 0, a fresh storage) ----
  virtual CpuBuffer<Fp> new_elem_buffer(const char* name, size_t n) = 0;
  virtual CpuBuffer<FpExt> new_ext_buffer(const char* name, size_t n) = 0;
  // n elements of unspecified value, for a buffer that an operation writes whole before anything
  // reads it (a transform's output, a copy's target): reused memory is not zeroed first.
  virtual CpuBuffer<Fp> new_elem_buffer_for_overwrite(const char* name, size_t n) = 0;
  // n copies of value (0xFFFFFFFF, the unset-cell marker, for witness buffers).
  virtual CpuBuffer<Fp> new_elem_buffer_filled(const char* name, size_t n, Fp value) = 0;
  virtual CpuBuffer<Fp> elem_buffer_from_slice(const char* name, std::span<const Fp> words) = 0;
  // Named "which".
  virtual CpuBuffer<uint32_t> index_buffer_from_slice(std::span<const uint32_t> words) = 0;
  // Named "xs".
  virtual CpuBuffer<FpExt> ext_buffer_from_slice(std::span<const FpExt> elems) = 0;

  // ---- Transforms and data movement ----
  // Low-degree extension: input holds count blocks of bit-reversed coefficients, each output
  // block (2^e times longer) receives the evaluations on its domain, in natural order.
  virtual void expand_evaluate_rows(const CpuBuffer<Fp>& output, const CpuBuffer<Fp>& input,
                                    size_t count) = 0;
  // Evaluations (natural order) to coefficients (bit-reversed, scaled by 1/n), per block.
  virtual void interpolate_rows(const CpuBuffer<Fp>& io, size_t count) = 0;
  virtual void bit_reverse_rows(const CpuBuffer<Fp>& io, size_t count) = 0;
  // out[i] = block which[i] (natural-order coefficients) evaluated at xs[i].
  virtual void evaluate_rows_at(const CpuBuffer<Fp>& coeffs, size_t count,
                                const CpuBuffer<uint32_t>& which, const CpuBuffer<FpExt>& xs,
                                const CpuBuffer<FpExt>& out) = 0;
  // Multiplies coefficient k of each bit-reversed block by 3^k: P(X) becomes P(3X).
  virtual void coset_shift_rows(const CpuBuffer<Fp>& io, size_t count) = 0;

  // ---- Final combination ----
  // Block c of out (input_size elements) gains mix_start * mix^j * P_j for every polynomial j
  // of input with combos[j] = c.
  virtual void mix_poly_coeffs(const CpuBuffer<FpExt>& out, const FpExt& mix_start, const FpExt& mix,
                               const CpuBuffer<Fp>& input, const CpuBuffer<uint32_t>& combos,
                               size_t count, size_t input_size) = 0;
  // The sum of the blocks of input (output.size / 4 coefficients each), written as four planes.
  virtual void sum_ext_columns(const CpuBuffer<Fp>& output, const CpuBuffer<FpExt>& input) = 0;

  virtual void copy_elems(const CpuBuffer<Fp>& into, const CpuBuffer<Fp>& from) = 0;
  // One FRI folding step by 16, both polynomials in plane layout and bit-reversed order.
  virtual void fri_fold(const CpuBuffer<Fp>& output, const CpuBuffer<Fp>& input, const FpExt& mix) = 0;

  // ---- Hashing ----
  // The hash function of the hashing operations.
  virtual const HashFn& hash_fn() const = 0;
  // output[i] = hash_elem_slice of row i of the column-major matrix.
  virtual void hash_rows(const CpuBuffer<Digest>& output, const CpuBuffer<Fp>& matrix) = 0;
  // output[k] = the Merkle root over the hashes of rows [k * 2^levels, (k + 1) * 2^levels) of
  // a matrix of output.size() * 2^levels rows (levels 1 to 6): the Merkle layer `levels` above
  // the leaves, without buffers for the layers below it.
  virtual void hash_row_subtrees(const CpuBuffer<Digest>& output, const CpuBuffer<Fp>& matrix, size_t levels) = 0;
  // io[output_size + k] = hash_pair(io[input_size + 2k], io[input_size + 2k + 1]).
  virtual void hash_fold(const CpuBuffer<Digest>& io, size_t input_size, size_t output_size) = 0;

  // ---- Witness buffers ----
  // For each run t: into[index[j]] = values[j] for j in [offsets[t], offsets[t+1]).
  virtual void scatter(const CpuBuffer<Fp>& into, std::span<const uint32_t> offsets,
                       std::span<const uint32_t> index, std::span<const uint32_t> values) = 0;
  // into[offset + k*stride + i] = src[k*1024 + i] for k < blocks, i < 1024.
  virtual void copy_blocks_strided(const CpuBuffer<Fp>& into, std::span<const uint32_t> src,
                                   size_t blocks, size_t offset, size_t stride) = 0;
  // Every element whose word is 0xFFFFFFFF becomes 0.
  virtual void zeroize_undefined(const CpuBuffer<Fp>& buffer) = 0;

  // ---- Operations with default bodies ----
  // Subtracts from each combination the mixed interpolants of its registers' claimed values,
  // and from the constant term of the last block the 16 mixed check values.
  virtual void combos_prepare(const CpuBuffer<FpExt>& combos, std::span<const FpExt> ood_coeffs,
                              size_t combo_count, size_t cycles, std::span<const uint32_t> reg_sizes,
                              std::span<const uint32_t> reg_combo_ids, const FpExt& mix);
  // Divides block k by (X - z) for each point z of entry k, requiring zero remainders.
  virtual void combos_divide(const CpuBuffer<FpExt>& combos, std::vector<ComboPoints> points,
                             size_t cycles);
};

}  // namespace ornix
