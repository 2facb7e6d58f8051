// CpuHal: construction, buffer constructors and the data-movement operations.
#include "zkp/hal/cpu_hal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include <tbb/task_arena.h>

#include "common/fatal.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/core/hash/poseidon254.h"
#include "zkp/hal/hal_checks.h"
#include "zkp/hal/parallel.h"

namespace ornix {

using hal_detail::check_distinct;
using hal_detail::check_eq;
using hal_detail::kElementGrain;
using hal_detail::parallel_ranges;

namespace {

// Scatters of fewer index entries run on the calling thread.
constexpr size_t kParallelScatter = size_t{1} << 16;

// Ends the program with a message naming which index was out of range, its value and the length it
// was checked against, as in "the scatter destination index is 70000 but the length is 65536".
[[noreturn]] void index_fatal(size_t index, size_t length, const char* what) {
  fatal(std::string("index out of range: the ") + what + " index is " + std::to_string(index) +
        " but the length is " + std::to_string(length));
}

}  // namespace

// Picks the batched row and pair kernels by the concrete type of the suite's hash function. For
// any other type both pointers stay null, and the hash operations hash each row and pair through
// the suite's hash function. A suite without a hash function ends the program here, so later code
// can dereference it.
CpuHal::CpuHal(HashSuite suite) : suite_(std::move(suite)) {
  if (!suite_.hashfn) fatal("CpuHal: the hash suite has no hash function");
  if (dynamic_cast<const Poseidon2HashFn*>(suite_.hashfn.get()) != nullptr) {
    batch_rows_ = &poseidon2_hash_rows;
    batch_pairs_ = &poseidon2_hash_pairs;
  } else if (dynamic_cast<const Poseidon254HashFn*>(suite_.hashfn.get()) != nullptr) {
    batch_rows_ = &poseidon254_hash_rows;
    batch_pairs_ = &poseidon254_hash_pairs;
  }
}

CpuBuffer<Fp> CpuHal::new_elem_buffer(const char* name, size_t n) {
  return CpuBuffer<Fp>::zeroed(name, n);
}

CpuBuffer<FpExt> CpuHal::new_ext_buffer(const char* name, size_t n) {
  return CpuBuffer<FpExt>::zeroed(name, n);
}

CpuBuffer<Fp> CpuHal::new_elem_buffer_for_overwrite(const char* name, size_t n) {
  return CpuBuffer<Fp>::for_overwrite(name, n);
}

// Starts from an unspecified buffer rather than a zeroed one because every element is written
// next, in parallel ranges of kElementGrain elements.
CpuBuffer<Fp> CpuHal::new_elem_buffer_filled(const char* name, size_t n, Fp value) {
  CpuBuffer<Fp> buf = CpuBuffer<Fp>::for_overwrite(name, n);
  auto w = buf.write_slice();
  Fp* p = w.data();
  parallel_ranges(n, kElementGrain, [&](size_t b, size_t e) { std::fill(p + b, p + e, value); });
  return buf;
}

CpuBuffer<Fp> CpuHal::elem_buffer_from_slice(const char* name, std::span<const Fp> words) {
  return CpuBuffer<Fp>::from_slice(name, words);
}

CpuBuffer<uint32_t> CpuHal::index_buffer_from_slice(std::span<const uint32_t> words) {
  return CpuBuffer<uint32_t>::from_slice("which", words);
}

CpuBuffer<FpExt> CpuHal::ext_buffer_from_slice(std::span<const FpExt> elems) {
  return CpuBuffer<FpExt>::from_slice("xs", elems);
}

// Sizes must match, and the two buffers must not share storage. Holding the write access and the
// read access of one storage at once would block on the non-reentrant lock.
void CpuHal::copy_elems(const CpuBuffer<Fp>& into, const CpuBuffer<Fp>& from) {
  check_eq(into.size(), from.size(), "copy_elems: into.size() == from.size()");
  check_distinct(into, from, "copy_elems");
  auto dst = into.write_slice();
  auto src = from.read_slice();
  Fp* d = dst.data();
  const Fp* s = src.data();
  parallel_ranges(dst.size(), kElementGrain,
                  [&](size_t b, size_t e) { std::memcpy(d + b, s + b, (e - b) * sizeof(Fp)); });
}

// Every element whose raw word is 0xFFFFFFFF becomes zero, and all other elements are left
// unchanged.
void CpuHal::zeroize_undefined(const CpuBuffer<Fp>& buffer) {
  auto w = buffer.write_slice();
  Fp* p = w.data();
  parallel_ranges(w.size(), kElementGrain, [&](size_t b, size_t e) {
    for (size_t i = b; i < e; ++i)
      if (p[i].raw() == 0xFFFFFFFF) p[i] = Fp::zero();
  });
}

// offsets holds run boundaries: run t covers entries [offsets[t], offsets[t+1]) of index and
// values. With fewer than two offsets nothing is written. A run whose end is not above its start
// writes nothing. Each entry stores values[j] unconverted as the raw word of cell index[j].
void CpuHal::scatter(const CpuBuffer<Fp>& into, std::span<const uint32_t> offsets,
                     std::span<const uint32_t> index, std::span<const uint32_t> values) {
  if (offsets.empty()) return;
  auto w = into.write_slice();
  // The writes whose destination lies in [low, high), in run order.
  auto runs_into = [&](size_t low, size_t high) {
    // Every part checks every entry, so a bad entry ends the program whichever part holds its
    // destination.
    for (size_t t = 0; t + 1 < offsets.size(); ++t) {
      for (size_t j = offsets[t]; j < offsets[t + 1]; ++j) {
        if (j >= index.size()) index_fatal(j, index.size(), "scatter index-list");
        if (j >= values.size()) index_fatal(j, values.size(), "scatter value-list");
        const uint32_t d = index[j];
        if (d >= w.size()) index_fatal(d, w.size(), "scatter destination");
        if (d >= low && d < high) w[d] = Fp::from_raw(values[j]);
      }
    }
  };
  // A large scatter cuts the destination into one part per thread; each thread reads every
  // run and writes its part's cells, so a later write to a cell still wins.
  const size_t parts = index.size() < kParallelScatter ? 1 : size_t(tbb::this_task_arena::max_concurrency());
  hal_detail::parallel_units(parts, [&](size_t p) { runs_into(w.size() * p / parts, w.size() * (p + 1) / parts); });
}

// Block k holds the 1024 source words starting at k * 1024 and lands at offset + k * stride. For
// example, offset 5 and stride 2048 send source word 1027 (k = 1, i = 3) to cell 2056. The words
// are stored raw, and the copy runs on the calling thread.
void CpuHal::copy_blocks_strided(const CpuBuffer<Fp>& into, std::span<const uint32_t> src,
                                 size_t blocks, size_t offset, size_t stride) {
  constexpr size_t kBlock = 1024;
  auto w = into.write_slice();
  for (size_t k = 0; k < blocks; ++k) {
    for (size_t i = 0; i < kBlock; ++i) {
      size_t from = k * kBlock + i;
      size_t to = offset + k * stride + i;
      if (from >= src.size()) index_fatal(from, src.size(), "copy_blocks_strided source");
      if (to >= w.size()) index_fatal(to, w.size(), "copy_blocks_strided destination");
      w[to] = Fp::from_raw(src[from]);
    }
  }
}

}  // namespace ornix
