// Splitting of the batch operations over the work-stealing pool (oneTBB). Each unit (a block,
// a row, an element) is handled by exactly one worker; the call returns when all are done.
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstddef>

namespace ornix::hal_detail {

// Calls body(begin, end) on disjoint sub-ranges covering [0, n), each at least `grain` units
// long where n allows.
template <typename Body>
void parallel_ranges(size_t n, size_t grain, const Body& body) {
  if (n == 0) return;
  tbb::parallel_for(tbb::blocked_range<size_t>(0, n, grain == 0 ? 1 : grain),
                    [&](const tbb::blocked_range<size_t>& r) { body(r.begin(), r.end()); });
}

// Calls body(i) for every i in [0, n).
template <typename Body>
void parallel_units(size_t n, const Body& body) {
  parallel_ranges(n, 1, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) body(i);
  });
}

// Element-wise operations hand out runs of this many elements.
inline constexpr size_t kElementGrain = size_t{1} << 14;

}  // namespace ornix::hal_detail
