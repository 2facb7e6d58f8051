// The order in which witness generation executes program rows. A run is a row whose record
// says it starts one (row 0 always does) together with the rows after it up to the next
// start; a run's rows depend on each other and execute in order on one task, while runs are
// independent of each other.
//
// Modes: 0 runs in parallel, 1 every row in order on the calling thread, 2 the runs one after
// the other from the last to the first (rows ascending inside each), any other nothing.
//
// A step reports a failure by throwing; the rest of its chunk is skipped, and once every
// chunk has finished the first failing chunk's message is returned.
#pragma once

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>

#include <cstddef>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "circuit-recursion/preflight/recursion_preflight.h"
#include "common/error.h"

namespace ornix::recursion {
namespace detail {

inline bool starts_run(std::span<const RowRecord> records, size_t i) { return i == 0 || records[i].run_start != 0; }

template <typename Step>
void run_from(std::span<const RowRecord> records, size_t i, Step& step) {
  if (!starts_run(records, i)) return;
  step(i);
  for (size_t r = i + 1; r < records.size() && !starts_run(records, r); ++r) step(r);
}

// Index range [0, n) in consecutive chunks, one per worker, each handled in ascending order.
template <typename Body>
Status parallel_chunks(size_t n, Body body) {
  if (n == 0) return {};
  const size_t workers = std::max<size_t>(1, tbb::this_task_arena::max_concurrency());
  const size_t chunk = (n + workers - 1) / workers;
  const size_t chunks = (n + chunk - 1) / chunk;
  std::vector<std::optional<std::string>> failures(chunks);
  tbb::parallel_for(size_t(0), chunks, [&](size_t c) {
    try {
      for (size_t i = c * chunk; i < std::min(n, (c + 1) * chunk); ++i) body(i);
    } catch (const std::exception& e) {
      failures[c] = e.what();
    }
  });
  for (auto& f : failures)
    if (f) return Error(std::move(*f));
  return {};
}

template <typename Body>
Status serial(Body body) {
  try {
    body();
  } catch (const std::exception& e) {
    return Error(e.what());
  }
  return {};
}

}  // namespace detail

// Executes step(row) for every row of the program under the mode's order.
template <typename Step>
Status execute_runs(std::span<const RowRecord> records, uint32_t mode, Step step) {
  const size_t n = records.size();
  switch (mode) {
    case 0:
      return detail::parallel_chunks(n, [&](size_t i) { detail::run_from(records, i, step); });
    case 1:
      return detail::serial([&] {
        for (size_t i = 0; i < n; ++i) step(i);
      });
    case 2:
      return detail::serial([&] {
        for (size_t i = n; i-- > 0;) detail::run_from(records, i, step);
      });
    default:
      return {};
  }
}

// Executes step(row) for every row, each independent of the others, under the mode's order
// (0 parallel, 1 ascending, 2 descending, any other nothing).
template <typename Step>
Status execute_rows(size_t n, uint32_t mode, Step step) {
  switch (mode) {
    case 0:
      return detail::parallel_chunks(n, step);
    case 1:
      return detail::serial([&] {
        for (size_t i = 0; i < n; ++i) step(i);
      });
    case 2:
      return detail::serial([&] {
        for (size_t i = n; i-- > 0;) step(i);
      });
    default:
      return {};
  }
}

}  // namespace ornix::recursion
