// The CPU implementation of the compute interface: every batch operation runs on the oneTBB
// work-stealing pool, split over blocks (columns), rows or element ranges; workers take no
// locks and allocate nothing inside their loops.
#pragma once

#include "zkp/core/hash/hash_suite.h"
#include "zkp/hal/hal.h"

namespace ornix {

class Poseidon2HashFn;

class CpuHal final : public Hal {
 public:
  explicit CpuHal(HashSuite suite);

  const HashSuite& suite() const { return suite_; }

  CpuBuffer<Fp> new_elem_buffer(const char* name, size_t n) override;
  CpuBuffer<FpExt> new_ext_buffer(const char* name, size_t n) override;
  CpuBuffer<Fp> new_elem_buffer_for_overwrite(const char* name, size_t n) override;
  CpuBuffer<Fp> new_elem_buffer_filled(const char* name, size_t n, Fp value) override;
  CpuBuffer<Fp> elem_buffer_from_slice(const char* name, std::span<const Fp> words) override;
  CpuBuffer<uint32_t> index_buffer_from_slice(std::span<const uint32_t> words) override;
  CpuBuffer<FpExt> ext_buffer_from_slice(std::span<const FpExt> elems) override;

  void expand_evaluate_rows(const CpuBuffer<Fp>& output, const CpuBuffer<Fp>& input,
                            size_t count) override;
  void interpolate_rows(const CpuBuffer<Fp>& io, size_t count) override;
  void bit_reverse_rows(const CpuBuffer<Fp>& io, size_t count) override;
  void evaluate_rows_at(const CpuBuffer<Fp>& coeffs, size_t count, const CpuBuffer<uint32_t>& which,
                        const CpuBuffer<FpExt>& xs, const CpuBuffer<FpExt>& out) override;
  void coset_shift_rows(const CpuBuffer<Fp>& io, size_t count) override;

  void mix_poly_coeffs(const CpuBuffer<FpExt>& out, const FpExt& mix_start, const FpExt& mix,
                       const CpuBuffer<Fp>& input, const CpuBuffer<uint32_t>& combos, size_t count,
                       size_t input_size) override;
  void sum_ext_columns(const CpuBuffer<Fp>& output, const CpuBuffer<FpExt>& input) override;
  void copy_elems(const CpuBuffer<Fp>& into, const CpuBuffer<Fp>& from) override;
  void fri_fold(const CpuBuffer<Fp>& output, const CpuBuffer<Fp>& input, const FpExt& mix) override;

  const HashFn& hash_fn() const override { return *suite_.hashfn; }
  void hash_rows(const CpuBuffer<Digest>& output, const CpuBuffer<Fp>& matrix) override;
  void hash_row_subtrees(const CpuBuffer<Digest>& output, const CpuBuffer<Fp>& matrix, size_t levels) override;
  void hash_fold(const CpuBuffer<Digest>& io, size_t input_size, size_t output_size) override;

  void scatter(const CpuBuffer<Fp>& into, std::span<const uint32_t> offsets,
               std::span<const uint32_t> index, std::span<const uint32_t> values) override;
  void copy_blocks_strided(const CpuBuffer<Fp>& into, std::span<const uint32_t> src, size_t blocks,
                           size_t offset, size_t stride) override;
  void zeroize_undefined(const CpuBuffer<Fp>& buffer) override;

 private:
  HashSuite suite_;
  // The suite's batched row and pair kernels, when it has them ("poseidon2", "poseidon_254");
  // null otherwise, and each row or pair goes through the suite's hash function.
  void (*batch_rows_)(const Fp* matrix, size_t col_stride, size_t rows, size_t cols, Digest* out) = nullptr;
  void (*batch_pairs_)(const Digest* in, size_t n, Digest* out) = nullptr;
};

}  // namespace ornix
