// The kernel boundary: cell accessors over raw buffers, the externs over a preflight trace,
// the entry-point drivers (parallel loops, mode split, accumulation phases), and the error
// text that crosses back to the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "circuit-rv32im/kernels/entry.h"
#include "circuit-rv32im/kernels/externs.h"
#include "circuit-rv32im/kernels/task_pool.h"
#include "circuit-rv32im/prove/hal/kernel_status.h"

namespace ornix::circuit::rv32im_v2::cpu {
namespace {

// A column-major buffer of unset cells.
struct Buffer {
  Buffer(uint64_t rows, uint64_t cols, bool checked = true) : cells(rows * cols, UNSET_CELL) {
    raw = {cells.data(), rows, cols, checked};
  }
  uint32_t& at(uint64_t row, uint64_t col) { return cells[col * raw.rows + row]; }
  std::vector<uint32_t> cells;
  RawBuffer raw;
};

// The message of the runtime error `f` throws, and what it printed first.
template <class F>
std::pair<std::string, std::string> failure_of(F&& f) {
  ::testing::internal::CaptureStdout();
  std::string what;
  try {
    f();
  } catch (const std::runtime_error& e) {
    what = e.what();
  }
  return {what, ::testing::internal::GetCapturedStdout()};
}

TEST(KernelAccessors, TraceBufferReadsAndWrites) {
  Buffer b(4, 3);
  b.at(3, 1) = Val(9).raw();
  b.at(2, 1) = Val(3).raw();
  ExecContext ctx{nullptr, nullptr, 0};
  MutableBufObj obj(&b.raw, 0);
  EXPECT_EQ(obj.load(ctx, 1, 1), Val(9));  // cycle 0, back 1: the last row
  ctx.cycle = 2;
  EXPECT_EQ(obj.load(ctx, 1, 0), Val(3));
  obj.store(ctx, 1, Val(3));  // the value it holds: accepted
  auto [what, printed] = failure_of([&] { obj.store(ctx, 1, Val(5)); });
  EXPECT_EQ(what, "Inconsistent set");
  EXPECT_EQ(printed, "set(row: 2, col: 1, val: 0x00000005) cur: 0x00000003\n");
  std::tie(what, printed) = failure_of([&] { obj.load(ctx, 2, 0); });
  EXPECT_EQ(what, "Read of unset value");
  EXPECT_EQ(printed, "get(row: 2, col: 2) -> 0xffffffff\n");

  b.raw.checked = false;
  EXPECT_EQ(obj.load(ctx, 2, 0).raw(), UNSET_CELL);
  obj.store(ctx, 1, Val(5));
  EXPECT_EQ(b.at(2, 1), Val(5).raw());

  // Above the limit, previous rows read as 0 without a read; at or below it, as stored.
  Buffer a(4, 30);
  MutableBufObj limited(&a.raw, 23);
  ctx.cycle = 1;
  a.at(0, 23) = Val(7).raw();
  EXPECT_EQ(limited.load(ctx, 24, 1), Val());
  EXPECT_EQ(limited.load(ctx, 23, 1), Val(7));
  EXPECT_EQ(failure_of([&] { limited.load(ctx, 24, 0); }).first, "Read of unset value");
}

TEST(KernelAccessors, GlobalBuffer) {
  Buffer g(1, GLOBAL_COLUMNS);
  ExecContext ctx{nullptr, nullptr, 77};
  GlobalBufObj obj(&g.raw);
  obj.store(ctx, 4, Val(8));
  EXPECT_EQ(g.at(0, 4), Val(8).raw());
  EXPECT_EQ(obj.load(ctx, 4, 0), Val(8));
  auto [what, printed] = failure_of([&] { obj.store(ctx, 4, Val(1)); });
  EXPECT_EQ(what, "Inconsistent set");
  EXPECT_EQ(printed, "setGlobal(row: 0, col: 4, val: 0x00000001) cur: 0x00000008\n");
  EXPECT_EQ(failure_of([&] { obj.load(ctx, 5, 0); }).second, "get(row: 0, col: 5) -> 0xffffffff\n");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(obj.load(ctx, 4, 1), "back == 0");
}

// A trace of `n` cycles with the given transactions.
struct Trace {
  explicit Trace(size_t n) : cycles(n) {}
  PreflightTrace view() {
    return {cycles.data(), txns.data(), bytes.data(), uint32_t(txns.size()), uint32_t(bytes.size()), split};
  }
  std::vector<PreflightCycle> cycles;
  std::vector<MemoryTransaction> txns;
  std::vector<uint8_t> bytes;
  uint32_t split = 0;
};

TEST(KernelExterns, TransactionsOfACycle) {
  Trace t(4);
  t.txns = {{0x100, 5, 0x12345678, 2, 0xAAAABBBB}, {0x101, 4, 1, 0, 1}, {0x102, 6, 9, 5, 9}};
  t.cycles[2].txn_cursor = 0;
  PreflightTrace view = t.view();
  ExecContext ctx{&view, nullptr, 2};
  EXPECT_EQ(extern_peekTxnWord(ctx), Val(0x12345678));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(extern_hostWrite(ctx), Val(0x12345678));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "hostWrite\n");
  // A phase-1 transaction (cycle 2c + 1) belongs to cycle c.
  EXPECT_EQ(extern_nextMemoryTxn(ctx, Val(0x100)),
            (std::array<Val, 5>{Val(2), Val(0xBBBB), Val(0xAAAA), Val(0x5678), Val(0x1234)}));
  auto [what, printed] = failure_of([&] { extern_nextMemoryTxn(ctx, Val(0x999)); });
  EXPECT_EQ(what, "memory peek not in preflight");
  EXPECT_EQ(printed, "[2]: txn.addr: 0x00000101, addr: 0x00000999\n");
  EXPECT_EQ(t.cycles[2].txn_cursor, 2u);  // advanced before the check
  ctx.cycle = 1;
  t.cycles[1].txn_cursor = 2;
  std::tie(what, printed) = failure_of([&] { extern_nextMemoryTxn(ctx, Val(0x102)); });
  EXPECT_EQ(what, "txn cycle mismatch");
  EXPECT_EQ(printed, "txn.cycle: 6, ctx.cycle: 1\n");
  // Past the last transaction there is nothing to take or peek.
  for (auto take : {+[](ExecContext& c) { extern_nextMemoryTxn(c, Val(0x102)); },
                    +[](ExecContext& c) { extern_peekTxnWord(c); }}) {
    t.cycles[1].txn_cursor = 3;
    std::tie(what, printed) = failure_of([&] { take(ctx); });
    EXPECT_EQ(what, "memory peek not in preflight");
    EXPECT_EQ(printed, "[1]: txn cursor 3 past the 3 recorded transactions\n");
    EXPECT_EQ(t.cycles[1].txn_cursor, 3u);
  }
}

TEST(KernelExterns, CycleFactsAndLookups) {
  Trace t(4);
  t.cycles[3].major = 9;
  t.cycles[3].minor = 6;
  t.cycles[3].paging_index = 0x400040;
  t.cycles[3].mode = 1;
  t.cycles[3].bigint_offset = 16;
  t.cycles[1].cycle_table_counts[0] = 5;
  t.cycles[1].cycle_table_counts[1] = 6;
  for (int i = 0; i < 32; ++i) t.bytes.push_back(uint8_t(i));
  PreflightTrace view = t.view();
  auto tables = std::make_unique<LookupTables>();
  ExecContext ctx{&view, tables.get(), 3};
  EXPECT_EQ(extern_cycleMajorMinor(ctx), (std::array<Val, 2>{Val(9), Val(6)}));
  EXPECT_EQ(extern_cyclePagingInfo(ctx), (std::array<Val, 2>{Val(0x400040), Val(1)}));
  EXPECT_EQ(extern_bigIntBytes(ctx)[0], Val(16));
  EXPECT_EQ(extern_bigIntBytes(ctx)[15], Val(31));
  EXPECT_EQ(extern_cycleTableCount(ctx, Val(2)), 5u);
  EXPECT_EQ(extern_cycleTableCount(ctx, Val(3)), 6u);
  EXPECT_EQ(extern_isFirstCycle(ctx), Val(0));
  ctx.cycle = 0;
  EXPECT_EQ(extern_isFirstCycle(ctx), Val(1));

  extern_lookupCount(ctx, Val(0), Val(123456), Val(1));  // table 0: nothing, whatever the index
  extern_lookupCount(ctx, Val(8), Val(255), Val(7));     // the count is not used: + 1
  extern_lookupCount(ctx, Val(16), Val(65535), Val(1));
  extern_lookupCount(ctx, Val(16), Val(65535), Val(1));
  EXPECT_EQ(extern_lookupRead(ctx, Val(8), Val(255)), Val(1));
  EXPECT_EQ(extern_lookupRead(ctx, Val(16), Val(65535)), Val(2));
  auto [what, printed] = failure_of([&] { extern_lookupCount(ctx, Val(8), Val(256), Val(1)); });
  EXPECT_EQ(what, "u8/16 table error");
  EXPECT_EQ(printed, "[0]: LOOKUP ERROR: table = 8, index = 256\n");
  EXPECT_EQ(failure_of([&] { extern_lookupCount(ctx, Val(4), Val(0), Val(1)); }).first, "Invalid lookup table");
  EXPECT_EQ(failure_of([&] { extern_lookupRead(ctx, Val(0), Val(0)); }).first, "Invalid lookup table");
}

TEST(KernelExterns, Division) {
  struct Case {
    uint32_t n, d, mode;
    DivResult want;
  };
  const std::vector<Case> cases = {
      {7, 2, 0, {3, 1}},
      {5, 0, 0, {0xFFFFFFFF, 5}},
      {0x80000000, 0, 1, {0xFFFFFFFF, 0x80000000}},
      {0xFFFFFFF9, 0, 2, {0xFFFFFFFF, 0xFFFFFFF9}},
      {0x80000000, 0xFFFFFFFF, 1, {0x80000000, 0}},
      {0xFFFFFFF9, 2, 1, {0xFFFFFFFD, 0xFFFFFFFF}},  // -7 / 2 = -3 rem -1
      {0xFFFFFFF9, 4, 2, {0xFFFFFFFE, 0xFFFFFFFD}},  // floor(-7 / 4) = -2
      {0xFFFFFFF9, 4, 0, {0x3FFFFFFE, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " / " + std::to_string(c.d) + " mode " + std::to_string(c.mode));
    EXPECT_EQ(divide_u32(c.n, c.d, c.mode), c.want);
  }
  ExecContext ctx;
  EXPECT_EQ(extern_divide(ctx, Val(5), Val(0), Val(0), Val(0), Val(0)),
            (std::array<Val, 4>{Val(0xFFFF), Val(0xFFFF), Val(5), Val(0)}));
}

// ---- the entry points over test steps

// Per cycle below the split: one u8 count of entry (cycle % 256) and the cycle in data
// column 0; from the split on: the count of entry (cycle - split) % 256 in column 1.
void counting_step(ExecContext& ctx, MutableBufObj* data, GlobalBufObj* global) {
  const uint64_t split = ctx.trace->table_split_cycle;
  if (ctx.cycle < split) {
    extern_lookupCount(ctx, Val(8), Val(uint32_t(ctx.cycle % 256)), Val(1));
    data->store(ctx, 0, Val(uint32_t(ctx.cycle)));
  } else {
    data->store(ctx, 1, extern_lookupRead(ctx, Val(8), Val(uint32_t((ctx.cycle - split) % 256))));
  }
  if (ctx.cycle == 0) global->store(ctx, 0, Val(42));
}

TEST(KernelEntry, WitnessModeZeroCountsBeforeTheTableCycles) {
  // 20000 cycles before the split make pieces of rows that count on their own.
  for (uint32_t split : {0u, 1000u, 1256u, 20000u}) {
    SCOPED_TRACE(split);
    const uint32_t cycles = std::max(1256u, split + 256);
    Trace t(cycles);
    t.split = split;
    PreflightTrace view = t.view();
    Buffer global(1, GLOBAL_COLUMNS), data(cycles, DATA_COLUMNS);
    RawBuffer bufs[2] = {global.raw, data.raw};
    ASSERT_EQ(witgen_entry(0, bufs, &view, cycles, &counting_step), nullptr);
    for (uint32_t c = 0; c < split; ++c) ASSERT_EQ(data.at(c, 0), Val(c).raw());
    for (uint32_t c = split; c < cycles; ++c) {
      const uint32_t e = (c - split) % 256;
      ASSERT_EQ(data.at(c, 1), Val(split / 256 + (e < split % 256 ? 1 : 0)).raw()) << c;
    }
    EXPECT_EQ(global.at(0, 0), Val(42).raw());
  }
}

std::mutex order_mu;
std::vector<uint64_t> order;
void recording_step(ExecContext& ctx, MutableBufObj*, GlobalBufObj*) {
  std::lock_guard<std::mutex> lock(order_mu);
  order.push_back(ctx.cycle);
}

TEST(KernelEntry, SerialModesAndOthers) {
  Trace t(6);
  t.split = 4;
  PreflightTrace view = t.view();
  Buffer global(1, GLOBAL_COLUMNS), data(6, DATA_COLUMNS);
  RawBuffer bufs[2] = {global.raw, data.raw};
  struct Case {
    uint32_t mode, cycles;
    std::vector<uint64_t> order;
  };
  for (const Case& c : {Case{1, 6, {0, 1, 2, 3, 4, 5}}, Case{2, 6, {3, 2, 1, 0, 5, 4}}, Case{7, 6, {}},
                        Case{0, 0, {}}, Case{1, 0, {}}}) {
    SCOPED_TRACE(c.mode);
    order.clear();
    EXPECT_EQ(witgen_entry(c.mode, bufs, &view, c.cycles, &recording_step), nullptr);
    EXPECT_EQ(order, c.order);
  }
}

bool throw_other = false;
void failing_step(ExecContext& ctx, MutableBufObj* data, GlobalBufObj*) {
  if (ctx.cycle == 7) throw std::runtime_error("step failed at 7");
  if (ctx.cycle == 900 && throw_other) throw 5;
  data->store(ctx, 0, Val(1));
}

TEST(KernelEntry, FailuresComeBackAsTextThatTheHostReleases) {
  const uint32_t cycles = 4096;
  Trace t(cycles);
  t.split = cycles;
  PreflightTrace view = t.view();
  Buffer global(1, GLOBAL_COLUMNS), data(cycles, DATA_COLUMNS);
  RawBuffer bufs[2] = {global.raw, data.raw};
  // The first failing piece's text; the piece stopped there, the other pieces ran to their end.
  Status st = rv32im::kernel_status(witgen_entry(0, bufs, &view, cycles, &failing_step));
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "step failed at 7");
  EXPECT_EQ(data.at(8, 0), UNSET_CELL);
  EXPECT_EQ(data.at(cycles - 1, 0), Val(1).raw());
  // Something that is not a standard exception, met first by the descending mode.
  throw_other = true;
  st = rv32im::kernel_status(witgen_entry(1, bufs, &view, 901, &failing_step));
  EXPECT_EQ(st.error().message(), "step failed at 7");
  st = rv32im::kernel_status(witgen_entry(2, bufs, &view, 901, &failing_step));
  EXPECT_EQ(st.error().message(), "Generic exception");
  // The host side: null is success; a text that is not UTF-8 is refused.
  EXPECT_TRUE(rv32im::kernel_status(nullptr).ok());
  EXPECT_EQ(rv32im::kernel_status(strdup("\xff\xfe")).error().message(), "Invalid error msg pointer");
}

// Phase 1: accum cell (row, col) = row + col for the groups, and a previous-row read of a
// column above the limit, which gives 0.
void accum_step(ExecContext& ctx, MutableBufObj* accum, MutableBufObj*, GlobalBufObj* global, GlobalBufObj*) {
  for (uint64_t col = ACCUM_LIMIT; col < ACCUM_COLUMNS; ++col)
    accum->store(ctx, col, Val(uint32_t(ctx.cycle + col)));
  accum->store(ctx, 0, accum->load(ctx, 50, 1));
  (void)global->load(ctx, 0, 0);
}

TEST(KernelEntry, AccumulationPhases) {
  const uint32_t rows = 64;
  Trace t(rows);
  PreflightTrace view = t.view();
  Buffer data(rows, DATA_COLUMNS), accum(rows, ACCUM_COLUMNS), global(1, GLOBAL_COLUMNS), mix(1, MIX_COLUMNS);
  global.at(0, 0) = Val(1).raw();
  RawBuffer bufs[4] = {data.raw, accum.raw, global.raw, mix.raw};
  ASSERT_EQ(accum_entry(bufs, &view, rows, &accum_step), nullptr);
  EXPECT_FALSE(bufs[1].checked);
  auto sum = [&](uint64_t r, uint64_t col) {  // running sum of the last group up to row r
    uint64_t s = 0;
    for (uint64_t i = 0; i <= r; ++i) s += i + col;
    return Val(uint32_t(s));
  };
  const uint64_t n = ACCUM_COLUMNS;
  for (uint64_t r = 0; r < rows; ++r) {
    ASSERT_EQ(accum.at(r, 0), Val(0).raw());
    const uint64_t prev = (r + rows - 1) % rows;
    for (uint64_t k = 0; k < 4; ++k) {
      ASSERT_EQ(accum.at(r, n - 4 + k), sum(r, n - 4 + k).raw());
      for (uint64_t g = 0; g < 19; ++g) {
        const uint64_t col = ACCUM_LIMIT + 4 * g + k;
        ASSERT_EQ(accum.at(r, col), (Val(uint32_t(r + col)) + sum(prev, n - 4 + k)).raw()) << r << " " << col;
      }
    }
  }
  EXPECT_EQ(accum_entry(bufs, &view, 0, &accum_step), nullptr);  // no rows: nothing runs
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::cpu
