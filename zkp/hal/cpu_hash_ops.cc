// CpuHal: row hashing of a matrix (the Merkle leaves, or the layer above them) and the Merkle
// layer fold.
#include <algorithm>
#include <string>
#include <vector>

#include "zkp/hal/cpu_hal.h"
#include "zkp/hal/hal_checks.h"
#include "zkp/hal/parallel.h"

namespace ornix {

using hal_detail::check_eq;
using hal_detail::checked_div;
using hal_detail::parallel_ranges;

namespace {

// Rows hashed by one task: enough to fill the lanes of a batched kernel many times.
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
  if (batch_rows_ != nullptr) {
    parallel_ranges(rows, kRowGrain, [&](size_t b, size_t e) {
      batch_rows_(m + b, rows, e - b, columns, o + b);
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

void CpuHal::hash_row_subtrees(const CpuBuffer<Digest>& output, const CpuBuffer<Fp>& matrix, size_t levels) {
  if (levels < 1 || (size_t{1} << levels) > kRowGrain)
    fatal("hash_row_subtrees: " + std::to_string(levels) + " levels is outside 1 to 6");
  const size_t span = size_t{1} << levels;  // rows under one output node
  const size_t nodes = output.size();
  const size_t rows = nodes << levels;
  size_t columns = checked_div(matrix.size(), rows, "hash_row_subtrees: the output has no rows");
  check_eq(columns * rows, matrix.size(), "hash_row_subtrees: columns * (nodes << levels) == matrix.size()");
  auto out = output.write_slice();
  auto mat = matrix.read_slice();
  Digest* o = out.data();
  const Fp* m = mat.data();
  if (batch_rows_ != nullptr) {
    // Each task hashes its rows into a small local block and folds them there: the layers
    // below the output never reach memory.
    const size_t grain = kRowGrain / span;  // output nodes per local block
    parallel_ranges(nodes, grain, [&](size_t b, size_t e) {
      Digest layer[kRowGrain];
      Digest above[kRowGrain / 2];
      for (size_t p = b; p < e; p += grain) {
        const size_t n = std::min(grain, e - p);
        size_t width = n * span;
        batch_rows_(m + p * span, rows, width, columns, layer);
        for (; width > 2 * n; width /= 2) {
          batch_pairs_(layer, width / 2, above);
          std::copy(above, above + width / 2, layer);
        }
        batch_pairs_(layer, n, o + p);
      }
    });
    return;
  }
  const HashFn& hash = *suite_.hashfn;
  parallel_ranges(nodes, 1, [&](size_t b, size_t e) {
    std::vector<Fp> row(columns);  // one gather buffer per task, reused for its rows
    std::vector<Digest> layer(span);
    for (size_t k = b; k < e; ++k) {
      for (size_t j = 0; j < span; ++j) {
        for (size_t col = 0; col < columns; ++col) row[col] = m[col * rows + k * span + j];
        layer[j] = hash.hash_elem_slice(row);
      }
      for (size_t width = span; width > 1; width /= 2)
        for (size_t j = 0; j < width / 2; ++j) layer[j] = hash.hash_pair(layer[2 * j], layer[2 * j + 1]);
      o[k] = layer[0];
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
  bool batched = batch_pairs_ != nullptr && 2 * output_size <= in.size() &&
                 (output_size + output_size <= input_size || input_size + input_size <= output_size);
  if (batched) {
    parallel_ranges(output_size, kRowGrain, [&](size_t b, size_t e) {
      batch_pairs_(in.data() + 2 * b, e - b, out.data() + b);
    });
    return;
  }
  const HashFn& hash = *suite_.hashfn;
  parallel_ranges(output_size, kRowGrain, [&](size_t b, size_t e) {
    for (size_t k = b; k < e; ++k) out.set(k, hash.hash_pair(in.get(2 * k), in.get(2 * k + 1)));
  });
}

}  // namespace ornix
