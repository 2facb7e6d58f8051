// Helpers of the preflight tests: a guest run on the executor cut into segments the way the
// segment thread cuts them (partial image before the segment, digests before and after),
// the built-in guest with a minimal syscall table, and the checks that a preflight result
// agrees with the executor's segment.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "binfmt/memory_image.h"
#include "binfmt/program_binary.h"
#include "circuit-rv32im/execute/paged_memory.h"
#include "circuit-rv32im/execute/run_loop.h"
#include "circuit-rv32im/execute/syscall.h"
#include "circuit-rv32im/prove/witgen/preflight.h"
#include "circuit-rv32im/tests/guest_run.h"
#include "circuit-rv32im/tests/machine_fixture.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::rv32im::testing {

// ---- the built-in guest

// The built-in program binary: the build's rebuilt copy when there is one, else the
// committed container. Empty when neither can be read.
inline std::optional<std::vector<uint8_t>> builtin_guest_bytes() {
  for (const char* path : {ORNIX_TEST_GUEST_REBUILT, ORNIX_TEST_GUEST_CONTAINER}) {
    if (path[0] == 0) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return std::nullopt;
}

// ---- checks of a preflight result against its executed segment

// The cycles of the trace's parts, found by their records.
struct TraceLayout {
  size_t resume = 0;      // first of the two resume cycles
  size_t suspend = 0;     // first of the two suspend cycles
  size_t store_root = 0;  // the ControlStoreRoot cycle
};

inline TraceLayout layout_of(const PreflightResult& r) {
  TraceLayout l;
  const auto& c = r.cycles;
  size_t i = 2;
  while (i < c.size() && !(c[i].major == MAJOR_CONTROL && c[i].minor == CONTROL_RESUME)) ++i;
  l.resume = i;
  i += 2;
  while (i < c.size() && !(c[i].major == MAJOR_CONTROL && c[i].minor == CONTROL_SUSPEND)) ++i;
  l.suspend = i;
  while (i < c.size() && !(c[i].major == MAJOR_CONTROL && c[i].minor == CONTROL_STORE_ROOT)) ++i;
  l.store_root = i;
  return l;
}

// The transactions of cycle i.
inline std::vector<MemoryTransaction> txns_of(const PreflightResult& r, size_t i) {
  const size_t end = i + 1 < r.cycles.size() ? r.cycles[i + 1].txn_cursor : r.txns.size();
  return {r.txns.begin() + r.cycles[i].txn_cursor, r.txns.begin() + end};
}

// The pager's charges for paging `pages` in and `dirty` out: pages and inner ancestors.
inline uint64_t node_count(const std::set<uint32_t>& pages) {
  std::set<uint32_t> nodes;
  for (uint32_t p : pages)
    for (uint32_t n = (MERKLE_LEAF_BASE + p) >> 1; n >= 1; n >>= 1) nodes.insert(n);
  return nodes.size();
}

// Every word's transactions form one closed chain: in list order each links to the one
// before it, the first to the last, cycles strictly rise, and reads keep their word.
inline void expect_closed_chains(const PreflightResult& r) {
  std::map<uint32_t, std::vector<size_t>> by_addr;
  for (size_t i = 0; i < r.txns.size(); ++i) by_addr[r.txns[i].addr].push_back(i);
  uint64_t gaps = 0;
  for (const auto& [addr, list] : by_addr) {
    const MemoryTransaction& first = r.txns[list.front()];
    const MemoryTransaction& last = r.txns[list.back()];
    ASSERT_EQ(first.prev_cycle, last.cycle) << "address " << std::hex << addr;
    ASSERT_EQ(first.prev_word, last.word) << "address " << std::hex << addr;
    for (size_t k = 1; k < list.size(); ++k) {
      const MemoryTransaction& a = r.txns[list[k - 1]];
      const MemoryTransaction& b = r.txns[list[k]];
      ASSERT_LT(a.cycle, b.cycle) << "address " << std::hex << addr;
      ASSERT_EQ(b.prev_cycle, a.cycle) << "address " << std::hex << addr;
      ASSERT_EQ(b.prev_word, a.word) << "address " << std::hex << addr;
      if ((a.cycle & 1) == 0) { ASSERT_EQ(a.word, a.prev_word) << "read changed address " << std::hex << addr; }
    }
    gaps += list.size() - 1;
  }
  uint64_t counted = 0;
  for (const PreflightCycle& c : r.cycles) counted += uint64_t(c.cycle_table_counts[0]) + c.cycle_table_counts[1];
  // One count per gap, plus the stop count of a segment that was cut.
  EXPECT_TRUE(counted == gaps || counted == gaps + 1) << counted << " vs " << gaps;
}

// The result against the executor's account of the same segment.
inline void expect_matches_executor(const ExecutedSegment& s, const PreflightResult& r) {
  const size_t n = size_t{1} << s.segment.po2;
  ASSERT_EQ(r.cycles.size(), n);
  ASSERT_EQ(r.accelerator_records.size(), n);
  for (size_t i = 1; i < r.cycles.size(); ++i) ASSERT_LE(r.cycles[i - 1].txn_cursor, r.cycles[i].txn_cursor);
  for (size_t i = 0; i < r.cycles.size(); ++i)
    for (const MemoryTransaction& t : txns_of(r, i)) ASSERT_EQ(t.cycle >> 1, i);

  const TraceLayout l = layout_of(r);
  ASSERT_LT(l.store_root, r.table_split_cycle);
  // Counted cycles: the run between the resume and the suspend cycles.
  EXPECT_EQ(l.suspend - (l.resume + 2), s.user_cycles);
  // Paging: the blocks minus their entry and closing cycles cost what the pager charged.
  const size_t page_in = l.resume - 2, page_out = l.store_root - (l.suspend + 2);
  EXPECT_EQ(page_in - 2 + page_out - 2, s.paging_cycles - SEGMENT_START_PAGING_CYCLES);
  std::set<uint32_t> pages;
  for (const auto& [p, page] : s.segment.partial_image.pages()) pages.insert(p);
  EXPECT_EQ(page_in, 2 + 322 * pages.size() + 13 * node_count(pages));
  // The trace length the executor estimated when it cut the segment.
  EXPECT_EQ(r.table_split_cycle + 4112, uint64_t(s.paging_cycles) + s.user_cycles + SEGMENT_OVERHEAD_CYCLES);

  // The root read first is the segment's pre-state; the root stored last its post-state.
  const std::vector<MemoryTransaction> before = txns_of(r, 1), after = txns_of(r, l.store_root);
  ASSERT_EQ(before.size(), 8u);
  ASSERT_EQ(after.size(), 8u);
  for (uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(before[k].word, s.segment.pre_digest.words[k]) << "root word " << k;
    EXPECT_EQ(after[k].prev_word, s.post_digest.words[k]) << "root word " << k;
  }
  expect_closed_chains(r);
}

inline std::array<Fp, 4> test_random_words() { return {Fp(3), Fp(5), Fp(7), Fp(11)}; }

// ---- small programs

inline constexpr uint32_t kKernel = 0xC0000000;  // machine-mode code
inline constexpr uint32_t kUser = 0x10000;       // user-mode code
inline constexpr uint32_t M(uint32_t r) { return MACHINE_REGS_WORD + r; }
inline constexpr uint32_t U(uint32_t r) { return USER_REGS_WORD + r; }
inline constexpr uint32_t kMachineSink = MACHINE_ZERO_SINK_ADDR / 4;
inline constexpr uint32_t kUserSink = USER_ZERO_SINK_ADDR / 4;
inline constexpr uint32_t kMepc = MEPC_ADDR / 4;

// `code` at the kernel address in machine mode; the program ends with a terminate ecall
// (machine a7 is 0 unless the caller sets it).
inline ImageBuilder machine_program(const std::vector<uint32_t>& code) {
  ImageBuilder b;
  b.words(kKernel, code).start(kKernel, MACHINE_MODE);
  return b;
}

// `user` code at 0x10000 in user mode, with a kernel at kKernel that serves the user's
// ecall: by default it terminates.
inline ImageBuilder user_program(const std::vector<uint32_t>& user, const std::vector<uint32_t>& kernel = {kEcall}) {
  ImageBuilder b;
  b.words(kUser, user).words(kKernel, kernel).start(kUser, USER_MODE).word(ECALL_DISPATCH_ADDR, kKernel);
  return b;
}

// A run that must end in one segment.
inline ExecutedSegment one_segment(const ImageBuilder& image, SyscallHost* host = nullptr, uint32_t po2 = 14) {
  ExecutedRun run = execute_segments(image.build(), po2, host);
  EXPECT_TRUE(run.status.ok()) << run.status.error().to_string();
  EXPECT_EQ(run.segments.size(), 1u);
  if (run.segments.empty()) return {};
  return std::move(run.segments.front());
}

// The preflight of a segment that must succeed.
inline PreflightResult preflight_ok(const PreflightSegment& segment) {
  Result<PreflightResult> r = preflight_result_new(segment, test_random_words());
  EXPECT_TRUE(r.ok()) << r.error().to_string();
  if (!r.ok()) return {};
  return std::move(r).value();
}

// A segment that starts from every page of `image` (no executor run): the preflight then
// replays up to `cycle_limit` counted cycles. It carries a terminate state, so no stop
// cycle applies.
inline PreflightSegment segment_of_image(const ImageBuilder& builder, uint32_t cycle_limit, uint32_t po2 = 13) {
  MemoryImage full = builder.build();
  std::set<uint32_t> nodes;
  for (const auto& [p, page] : full.pages())
    for (uint32_t n = MERKLE_LEAF_BASE + p; n >= 1; n >>= 1) nodes.insert(n);
  PreflightSegment s;
  s.po2 = po2;
  s.pre_digest = full.image_id();
  s.partial_image = compute_partial_image(full, nodes);
  s.terminate_state = TerminateState{};
  s.cycle_limit = cycle_limit;
  return s;
}

// The error of a preflight that must fail.
inline std::string preflight_error(const PreflightSegment& segment) {
  Result<PreflightResult> r = preflight_result_new(segment, test_random_words());
  EXPECT_FALSE(r.ok());
  return r.ok() ? std::string() : r.error().to_string();
}

// A word access as the tests write them down.
struct Access {
  uint32_t addr;
  uint32_t phase;
  uint32_t word;
  uint32_t prev_word;
  bool operator==(const Access&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Access& a) {
  return os << std::hex << "{0x" << a.addr << ", " << a.phase << ", 0x" << a.word << ", 0x" << a.prev_word << "}";
}
inline Access R(uint32_t addr, uint32_t word) { return {addr, 0, word, word}; }
inline Access W(uint32_t addr, uint32_t word, uint32_t prev) { return {addr, 1, word, prev}; }
inline std::vector<Access> accesses_of(const PreflightResult& r, size_t cycle) {
  std::vector<Access> out;
  for (const MemoryTransaction& t : txns_of(r, cycle)) out.push_back({t.addr, t.cycle & 1, t.word, t.prev_word});
  return out;
}

// (state, next state) of a cycle; an instruction cycle gives its kind minus 56.
inline std::pair<int, int> state_of(const PreflightCycle& c) {
  return {8 * c.major + c.minor - 56, int(c.next_state)};
}

}  // namespace ornix::rv32im::testing
