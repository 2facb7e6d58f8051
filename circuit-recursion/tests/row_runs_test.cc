// The execution order of program rows: every row once, each run in order on one task, the
// serial modes' orders, and failures reported from the first failing chunk.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "circuit-recursion/witgen/row_runs.h"

namespace ornix::recursion {
namespace {

// Rows named in starts get run_start = 1. All others keep the default, which these tests treat as
// continuing the run before them. Each start must be below n.
std::vector<RowRecord> records_with_starts(size_t n, std::vector<size_t> starts) {
  std::vector<RowRecord> r(n);
  for (size_t s : starts) r[s].run_start = 1;
  return r;
}

TEST(RowRunsTest, SerialModesOrder) {
  // Runs: [0, 1, 2], [3, 4], [5]; row 0 starts a run whatever its flag.
  const auto records = records_with_starts(6, {3, 5});
  struct Case {
    uint32_t mode;
    std::vector<size_t> order;
  };
  // Traced on the runs [0, 1, 2], [3, 4], [5]: mode 1 walks the rows upward. Mode 2 takes the runs
  // last first, but each run's rows upward. Mode 7 executes no row yet still reports success.
  for (const Case& c : {Case{1, {0, 1, 2, 3, 4, 5}}, Case{2, {5, 3, 4, 0, 1, 2}}, Case{7, {}}}) {
    std::vector<size_t> seen;
    ASSERT_TRUE(execute_runs(records, c.mode, [&](size_t r) { seen.push_back(r); }).ok());
    EXPECT_EQ(seen, c.order) << c.mode;
  }
  std::vector<size_t> seen;
  // execute_rows takes no run records; in mode 2 it walks the plain row count downward, 3, 2, 1,
  // 0.
  ASSERT_TRUE(execute_rows(4, 2, [&](size_t r) { seen.push_back(r); }).ok());
  EXPECT_EQ(seen, (std::vector<size_t>{3, 2, 1, 0}));
}

TEST(RowRunsTest, ParallelRunsExecuteInOrderOnOneThread) {
  const size_t n = 5000;
  std::vector<size_t> starts;
  // Steps of 1 + (i * 7) % 13 give runs of 1 to 13 rows: i = 0 steps 1, i = 1 steps 8, i = 9 steps
  // 12.
  for (size_t i = 0; i < n; i += 1 + (i * 7) % 13) starts.push_back(i);
  const auto records = records_with_starts(n, starts);
  std::vector<std::thread::id> thread_of(n);
  std::vector<int> count(n, 0);
  std::vector<size_t> prev_done(n, SIZE_MAX);
  std::vector<std::atomic<bool>> done(n);
  ASSERT_TRUE(execute_runs(records, 0, [&](size_t r) {
                count[r]++;
                thread_of[r] = std::this_thread::get_id();
                // A continuation row samples its predecessor's atomic flag before raising its own,
                // so a 1 proves the predecessor had already finished.
                if (r > 0 && records[r].run_start == 0) prev_done[r] = done[r - 1].load() ? 1 : 0;
                done[r] = true;
              }).ok());
  for (size_t r = 0; r < n; ++r) {
    EXPECT_EQ(count[r], 1) << r;
    if (r > 0 && records[r].run_start == 0) {
      EXPECT_EQ(prev_done[r], 1u) << r;
      EXPECT_EQ(thread_of[r], thread_of[r - 1]) << r;
    }
  }
  std::atomic<size_t> rows{0};
  // Mode 0 may call the callback from several threads, so the count is atomic.
  ASSERT_TRUE(execute_rows(n, 0, [&](size_t) { rows++; }).ok());
  EXPECT_EQ(rows.load(), n);
}

TEST(RowRunsTest, FailuresBecomeErrors) {
  const auto records = records_with_starts(100, {});
  for (uint32_t mode : {0u, 1u, 2u}) {
    std::atomic<size_t> ran{0};
    // With no starts the 100 rows form one run, and row 40 throws; in every mode the exception's
    // message becomes the error.
    Status s = execute_runs(records, mode, [&](size_t r) {
      ran++;
      if (r == 40) throw std::runtime_error("TODO");
    });
    ASSERT_FALSE(s.ok()) << mode;
    EXPECT_EQ(s.error().message(), "TODO");
    EXPECT_EQ(ran.load(), 41u) << mode;  // one run: the rows after the failure are skipped
  }
  // An empty record list executes nothing, so the throwing callback never runs and the status is
  // ok.
  EXPECT_TRUE(execute_runs({}, 0, [](size_t) { throw std::runtime_error("never"); }).ok());
}

}  // namespace
}  // namespace ornix::recursion
