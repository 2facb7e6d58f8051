// Whole guest runs through the segmenting loop: segment splits and their cycle
// sums, the session limit, the error exits and the dump of a failing segment.
#include "circuit-rv32im/execute/run_loop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "circuit-rv32im/tests/machine_fixture.h"

namespace ornix::rv32im {
namespace {

using namespace testing;

constexpr uint32_t kIters = 0x20000;   // loop.S: iteration count
constexpr uint32_t kResult = 0x20004;  // loop.S: the final sum
constexpr uint32_t kTable = 0x20400;   // loop.S: 256 words

// What loop.S computes, in C++.
uint32_t loop_result(uint32_t iters) {
  std::vector<uint32_t> table(256, 0x9E3779B9);
  uint32_t acc = 0;
  for (uint32_t i = 0; i < iters; ++i) {
    uint32_t& t = table[i & 255];
    acc += t * i;
    t ^= acc;
  }
  return acc;
}

#define REQUIRE_GUEST(var, name)                                       \
  std::optional<ImageBuilder> var = load_guest(name);                  \
  if (!var) GTEST_SKIP() << "test guests not built (clang and ld.lld)"

TEST(RunLoop, OneSegmentRun) {
  REQUIRE_GUEST(g, "loop");
  g->word(kIters, 100);
  GuestRun r = run_guest(*g, run_params(20));
  ASSERT_TRUE(r.status.ok()) << r.status.error().to_string();
  ASSERT_EQ(r.updates.size(), 1u);
  const SegmentUpdate& u = r.updates[0];
  EXPECT_EQ(u.index, 0u);
  EXPECT_EQ(u.segment_threshold, 0u);
  EXPECT_EQ(r.segment_counter, 0u);
  ASSERT_TRUE(u.terminate_state.has_value());
  EXPECT_EQ(*u.terminate_state, TerminateState::from_registers(0, 0));
  EXPECT_TRUE(u.output_digest.has_value());
  EXPECT_EQ(u.user_cycles, r.x->run_user_cycles());
  // The last segment also holds the root-store cycle beyond the overhead.
  const uint64_t t = uint64_t(u.user_cycles) + u.paging_cycles + SEGMENT_OVERHEAD_CYCLES + 1;
  EXPECT_GE(uint64_t(1) << u.po2, t);
  EXPECT_LT(uint64_t(1) << (u.po2 - 1), t);
  EXPECT_GE(u.po2, 13u);
  // The final memory: result and register page are among the dirty pages.
  ASSERT_TRUE(u.dirty_pages.contains(kResult / 1024));
  EXPECT_EQ(u.dirty_pages.at(kResult / 1024)->word((kResult % 1024) / 4), loop_result(100));
  EXPECT_TRUE(u.dirty_pages.contains(REGISTER_PAGE));
}

// The last segment's trace holds one cycle (the root store) beyond its estimate, so an
// estimate exactly on a power of two needs the next size.
TEST(RunLoop, LastSegmentSizeHoldsTheRootStoreCycle) {
  const struct {
    uint64_t estimate;
    uint32_t po2;
  } cases[] = {{4113, 13}, {8191, 13}, {8192, 14}, {8193, 14}, {16383, 14}, {16384, 15}, {(1u << 20), 21}};
  for (const auto& c : cases) EXPECT_EQ(last_segment_po2(c.estimate), c.po2) << c.estimate;
}

TEST(RunLoop, SegmentsAtASmallPo2AddUp) {
  REQUIRE_GUEST(g, "loop");
  const uint32_t iters = 20000;  // about 200k user cycles
  g->word(kIters, iters);
  MemoryImage full = g->build();
  const Digest start_root = full.image_id();
  GuestRun r = run_guest(*g, run_params(14));
  ASSERT_TRUE(r.status.ok()) << r.status.error().to_string();
  ASSERT_GT(r.updates.size(), 5u);
  EXPECT_EQ(r.segment_counter + 1, r.updates.size());

  uint64_t user = 0, paging = 0, total = 0;
  Digest root = start_root;
  for (size_t i = 0; i < r.updates.size(); ++i) {
    const SegmentUpdate& u = r.updates[i];
    const bool last = i + 1 == r.updates.size();
    EXPECT_EQ(u.index, i);
    EXPECT_EQ(u.terminate_state.has_value(), last);
    EXPECT_EQ(u.output_digest.has_value(), last);
    EXPECT_EQ(u.segment_threshold, last ? 0u : run_params(14).segment_threshold);
    if (!last) {
      EXPECT_EQ(u.po2, 14u);
      // A split segment went over the threshold with its last instruction, never over the limit.
      EXPECT_GT(uint64_t(u.user_cycles) + u.paging_cycles + SEGMENT_OVERHEAD_CYCLES,
                run_params(14).segment_threshold);
      EXPECT_LE(uint64_t(u.user_cycles) + u.paging_cycles + SEGMENT_OVERHEAD_CYCLES, 1u << 14);
    }
    user += u.user_cycles;
    paging += u.paging_cycles;
    total += uint64_t(1) << u.po2;
    // The segment's start image, built from its touched nodes, has the root it starts from;
    // its dirty pages give the next root.
    MemoryImage partial = compute_partial_image(full, u.touched_nodes);
    EXPECT_EQ(partial.image_id(), root) << "segment " << i;
    for (const auto& [p, page] : u.dirty_pages) full.set_page(p, page);
    full.update_digests();
    root = full.image_id();
  }
  EXPECT_EQ(user, r.x->run_user_cycles());
  const Executor::Totals& totals = r.x->totals();
  EXPECT_EQ(totals.total, total);
  EXPECT_EQ(totals.paging, paging);
  EXPECT_EQ(totals.total, user + totals.paging + totals.reserved);
  EXPECT_EQ(full.get_page(kResult / 1024).value()->word((kResult % 1024) / 4), loop_result(iters));

  // The same run in one segment computes the same result with the same user cycles.
  GuestRun one = run_guest(*g, run_params(22));
  ASSERT_TRUE(one.status.ok());
  EXPECT_EQ(one.updates.size(), 1u);
  EXPECT_EQ(one.x->run_user_cycles(), r.x->run_user_cycles());
}

TEST(RunLoop, TracingChangesNoCycleCount) {
  REQUIRE_GUEST(g, "loop");
  g->word(kIters, 3000);
  auto cb = std::make_shared<RecordingCallback>();
  GuestRun traced = run_guest(*g, run_params(14), {cb});
  GuestRun quiet = run_guest(*g, run_params(14));
  ASSERT_TRUE(traced.status.ok());
  ASSERT_TRUE(quiet.status.ok());
  ASSERT_EQ(traced.updates.size(), quiet.updates.size());
  for (size_t i = 0; i < quiet.updates.size(); ++i) {
    EXPECT_EQ(traced.updates[i].user_cycles, quiet.updates[i].user_cycles);
    EXPECT_EQ(traced.updates[i].paging_cycles, quiet.updates[i].paging_cycles);
  }
  // Instruction starts carry the run's cycle before each instruction, without gaps.
  uint64_t starts = 0;
  uint64_t page_cycles = 0;
  for (const TraceEvent& e : cb->events) {
    if (auto* s = std::get_if<InstructionStart>(&e)) { EXPECT_EQ(s->cycle, starts++); }
    if (auto* p = std::get_if<PageIn>(&e)) page_cycles += p->cycles;
    if (auto* p = std::get_if<PageOut>(&e)) page_cycles += p->cycles;
  }
  // The terminate ecall counts its own cycles after its start event.
  EXPECT_LE(starts, traced.x->run_user_cycles());
  EXPECT_GT(page_cycles, 0u);
}

TEST(RunLoop, TrapsReachTheKernelHandler) {
  REQUIRE_GUEST(g, "traps");
  GuestRun r = run_guest(*g, run_params(16));
  ASSERT_TRUE(r.status.ok()) << r.status.error().to_string();
  ASSERT_EQ(r.updates.size(), 1u);
  const SegmentUpdate& u = r.updates[0];
  EXPECT_EQ(*u.terminate_state, TerminateState::from_registers(0x50000, 0));
  const PageRef& data = u.dirty_pages.at(0x20000 / 1024);
  using EC = ExceptionCode;
  const std::vector<std::pair<EC::Kind, uint32_t>> expected = {
      {EC::InstructionMisaligned, 0}, {EC::InstructionFault, 0}, {EC::IllegalInstruction, 2},
      {EC::Breakpoint, 1}, {EC::LoadAddressMisaligned, 1}, {EC::LoadAccessFault, 1},
      {EC::StoreAddressMisaligned, 1}, {EC::StoreAccessFault, 1}, {EC::InvalidEcallDispatch, 0},
      {EC::UserEnvCall, 0}};
  for (auto [cause, count] : expected) EXPECT_EQ(data->word(cause), count) << cause;
}

TEST(RunLoop, SessionLimit) {
  REQUIRE_GUEST(g, "loop");
  g->word(kIters, 1000);
  struct Case {
    uint64_t limit;
    bool ok;
  };
  GuestRun free_run = run_guest(*g, run_params(20));
  ASSERT_TRUE(free_run.status.ok());
  const uint64_t cycles = free_run.x->run_user_cycles();
  // The end test comes first: a limit reached by the terminating call itself does not fail.
  for (const Case& c : {Case{0, false}, Case{cycles - 2, false}, Case{cycles - 1, true}, Case{cycles, true}}) {
    GuestRun r = run_guest(*g, run_params(20, c.limit));
    EXPECT_EQ(r.status.ok(), c.ok) << c.limit;
    if (!c.ok) {
      EXPECT_EQ(r.status.error().message(),
                "Session limit exceeded: " + std::to_string(c.limit) + " >= " + std::to_string(c.limit));
    }
  }
}

TEST(RunLoop, SegmentLimitTooSmallIsAnError) {
  REQUIRE_GUEST(g, "loop");
  RunParams p = run_params(13);
  p.po2 = 12;
  p.segment_limit = 4096;
  p.segment_threshold = 2096;
  GuestRun r = run_guest(*g, p);
  ASSERT_FALSE(r.status.ok());
  EXPECT_EQ(r.status.error().message(),
            "segment limit (4096) too small for instruction at pc: " + hex_addr(0xC0000000));
}

// An instruction that fails ends the run with its error; with ORNIX_DUMP_PATH set, the
// failing segment reaches the segment thread with that path.
TEST(RunLoop, FailingStepAndTheDump) {
  ImageBuilder b;
  b.words(0x10000, {addi(5, 0, 1), 0x00000000}).start(0x10000, USER_MODE);  // no trap handler
  const std::string error = "Invalid trap address: 0x00000000, cause: IllegalInstruction(0x00000000, 0)";

  unsetenv("ORNIX_DUMP_PATH");
  GuestRun plain = run_guest(b, run_params(16));
  ASSERT_FALSE(plain.status.ok());
  EXPECT_EQ(plain.status.error().message(), error);
  EXPECT_TRUE(plain.status.error().context().empty());
  EXPECT_TRUE(plain.updates.empty());

  setenv("ORNIX_DUMP_PATH", "/tmp/some-dump", 1);
  GuestRun dumped = run_guest(b, run_params(16));
  unsetenv("ORNIX_DUMP_PATH");
  ASSERT_FALSE(dumped.status.ok());
  EXPECT_EQ(dumped.status.error().message(), error);
  ASSERT_EQ(dumped.updates.size(), 1u);
  EXPECT_EQ(dumped.updates[0].dump_path, std::optional<std::string>("/tmp/some-dump"));
  EXPECT_EQ(dumped.updates[0].user_cycles, 1u);
  EXPECT_TRUE(dumped.updates[0].dirty_pages.contains(REGISTER_PAGE));
}

// The segment thread's own failures: an error while the run goes on (with and without
// ORNIX_DUMP_PATH, which names a dump only for a segment whose step failed), and one while
// dumping.
TEST(RunLoop, SegmentThreadErrors) {
  REQUIRE_GUEST(g, "loop");
  g->word(kIters, 20000);
  for (bool dump : {false, true}) {
    SCOPED_TRACE(dump ? "ORNIX_DUMP_PATH set" : "ORNIX_DUMP_PATH unset");
    if (dump)
      setenv("ORNIX_DUMP_PATH", "/tmp/some-dump", 1);
    else
      unsetenv("ORNIX_DUMP_PATH");
    auto x = std::make_unique<Executor>(g->build(), nullptr, std::nullopt, TraceCallbacks{}, std::nullopt);
    x->memory().reset();
    ASSERT_TRUE(x->resume().ok());
    SegmentWorker worker;
    uint32_t counter = 0;
    std::optional<std::optional<std::string>> received_dump;
    Status st = run_executor(
        *x, worker, [&received_dump](SegmentReceiver& rx) -> Status {
          auto u = rx.recv();
          if (u) received_dump = u->dump_path;
          return Error("worker failed at segment " + std::to_string(u ? u->index : 99));
        },
        run_params(14), counter);
    unsetenv("ORNIX_DUMP_PATH");
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message(), "worker failed at segment 0");
    EXPECT_TRUE(st.error().context().empty());
    // The first segment ends at its limit, not at a failing step: it names no dump.
    ASSERT_TRUE(received_dump.has_value());
    EXPECT_EQ(*received_dump, std::nullopt);
  }
  // A failing step whose dump fails: the dump's error is the outer context.
  ImageBuilder b;
  b.words(0x10000, {0x00000000}).start(0x10000, USER_MODE);
  setenv("ORNIX_DUMP_PATH", "", 1);
  auto x = std::make_unique<Executor>(b.build(), nullptr, std::nullopt, TraceCallbacks{}, std::nullopt);
  x->memory().reset();
  ASSERT_TRUE(x->resume().ok());
  SegmentWorker worker;
  uint32_t counter = 0;
  Status st = run_executor(
      *x, worker, [](SegmentReceiver& rx) -> Status {
        while (auto u = rx.recv())
          if (u->dump_path && u->dump_path->empty()) return Error("cannot write the dump to an empty path");
        return {};
      },
      run_params(16), counter);
  unsetenv("ORNIX_DUMP_PATH");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(),
            "Invalid trap address: 0x00000000, cause: IllegalInstruction(0x00000000, 0)");
  ASSERT_EQ(st.error().context().size(), 1u);
  EXPECT_EQ(st.error().context()[0], "cannot write the dump to an empty path");
}

}  // namespace
}  // namespace ornix::rv32im
