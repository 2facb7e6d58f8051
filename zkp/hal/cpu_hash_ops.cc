// CpuHal: row hashing of a matrix (the Merkle leaves, or the layer above them) and the Merkle
// layer fold.
#include <algorithm>
#include <vector>

#include "zkp/core/hash/poseidon2.h"
#include "zkp/hal/cpu_hal.h"
#include "zkp/hal/hal_checks.h"
#include "zkp/hal/parallel.h"

namespace ornix {

using hal_detail::check_eq;
using hal_detail::checked_div;
using hal_detail::parallel_ranges;

namespace {

// Rows hashed by one task: enough to fill the eight lanes of the batched kernel many times.
constexpr size_t kRowGrain = 64;

}  // namespace

void CpuHal::hash_rows(const CpuBuffer<Digest>& output, const CpuBuffer<Fp>& matrix) {
  size_t rows = output.size();
  size_t columns = checked_div(matrix.size(), rows, "hash_rows: the output has no rows");
  check_eq(columns * rows, matrix.size(), "hash_rows: columns * rows == matrix.size()");
  auto out = output.write_slice();
  auto mat = matrix.read_slice();
  Digest* o = out.data();
  const Fp* m = mat.data();
  if (poseidon2_ != nullptr) {
    parallel_ranges(rows, kRowGrain, [&](size_t b, size_t e) {
      poseidon2_hash_rows(m + b, rows, e - b, columns, o + b);
    });
    return;
  }
  const HashFn& hash = *suite_.hashfn;
  parallel_ranges(rows, kRowGrain, [&](size_t b, size_t e) {
    std::vector<Fp> row(columns);  // one gather buffer per task, reused for its rows
    for (size_t r = b; r < e; ++r) {
      for (size_t col = 0; col < columns; ++col) row[col] = m[col * rows + r];
      o[r] = hash.hash_elem_slice(row);
    }
  });
}

void CpuHal::hash_row_pairs(const CpuBuffer<Digest>& output, const CpuBuffer<Fp>& matrix) {
  const size_t pairs = output.size();
  const size_t rows = 2 * pairs;
  size_t columns = checked_div(matrix.size(), rows, "hash_row_pairs: the output has no rows");
  check_eq(columns * rows, matrix.size(), "hash_row_pairs: columns * 2 * pairs == matrix.size()");
  auto out = output.write_slice();
  auto mat = matrix.read_slice();
  Digest* o = out.data();
  const Fp* m = mat.data();
  if (poseidon2_ != nullptr) {
    // Each task hashes its rows into a small local block and folds them from there: the
    // leaves never reach memory.
    constexpr size_t kPairGrain = kRowGrain / 2;
    parallel_ranges(pairs, kPairGrain, [&](size_t b, size_t e) {
      Digest leaves[kRowGrain];
      for (size_t p = b; p < e; p += kPairGrain) {
        const size_t n = std::min(kPairGrain, e - p);
        poseidon2_hash_rows(m + 2 * p, rows, 2 * n, columns, leaves);
        poseidon2_hash_pairs(leaves, n, o + p);
      }
    });
    return;
  }
  const HashFn& hash = *suite_.hashfn;
  parallel_ranges(pairs, kRowGrain / 2, [&](size_t b, size_t e) {
    std::vector<Fp> row(columns);  // one gather buffer per task, reused for its rows
    auto leaf = [&](size_t r) {
      for (size_t col = 0; col < columns; ++col) row[col] = m[col * rows + r];
      return hash.hash_elem_slice(row);
    };
    for (size_t k = b; k < e; ++k) {
      const Digest left = leaf(2 * k);
      o[k] = hash.hash_pair(left, leaf(2 * k + 1));
    }
  });
}

// One Merkle layer: io[output_size + k] = H(io[input_size + 2k], io[input_size + 2k + 1]).
void CpuHal::hash_fold(const CpuBuffer<Digest>& io, size_t input_size, size_t output_size) {
  if (io.size() < 2 * input_size) fatal("assertion failed: io.size() >= 2 * input_size");
  SharedView<Digest> view = io.shared_view();
  SharedView<Digest> out = view.narrow(output_size, output_size);
  SharedView<Digest> in = view.narrow(input_size, input_size);
  // The batched kernel needs disjoint regions and every input present; anything else takes
  // the element-wise path, whose bounds checks report the fault.
  bool batched = poseidon2_ != nullptr && 2 * output_size <= in.size() &&
                 (output_size + output_size <= input_size || input_size + input_size <= output_size);
  if (batched) {
    parallel_ranges(output_size, kRowGrain, [&](size_t b, size_t e) {
      poseidon2_hash_pairs(in.data() + 2 * b, e - b, out.data() + b);
    });
    return;
  }
  const HashFn& hash = *suite_.hashfn;
  parallel_ranges(output_size, kRowGrain, [&](size_t b, size_t e) {
    for (size_t k = b; k < e; ++k) out.set(k, hash.hash_pair(in.get(2 * k), in.get(2 * k + 1)));
  });
}

}  // namespace ornix
