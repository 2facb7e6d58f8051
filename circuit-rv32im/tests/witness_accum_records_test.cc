// A preflight record changed by one value, before the witness: the witness of the segment
// fails, or it completes and the accumulation over it does not close (the segment's total
// reaches row 0, whose check then fails). Both sides together leave no changed record that
// the circuit accepts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "circuit-rv32im/tests/witness_accum_rig.h"

namespace ornix::rv32im::testing {
namespace {

// The first transaction of a cycle of `major` whose phase is `phase` (0 read, 1 write) and
// whose address had an earlier access, or the end.
size_t find_txn(const PreflightResult& t, int major, uint32_t phase) {
  for (size_t i = 0; i < t.cycles.size(); ++i) {
    if (t.cycles[i].major != major) continue;
    for (size_t j = t.cycles[i].txn_cursor; j < t.txns.size() && t.txns[j].cycle >> 1 == i; ++j)
      if ((t.txns[j].cycle & 1) == phase && t.txns[j].prev_cycle != NO_PREVIOUS_CYCLE) return j;
  }
  return t.txns.size();
}

struct RecordCase {
  const char* name;
  std::function<bool(PreflightResult&)> change;  // false: no such record in the segment
};

TEST(WitnessAccumRecords, AChangedRecordFailsTheWitnessOrTheClosing) {
  const GuestSegments g = test_guest_segments("instructions", 14);
  ASSERT_TRUE(g.missing.empty()) << g.missing;
  ASSERT_EQ(g.run.segments.size(), 1u);
  auto txn_field = [](int major, uint32_t phase, auto field) {
    return [=](PreflightResult& t) {
      const size_t j = find_txn(t, major, phase);
      if (j == t.txns.size()) return false;
      field(t.txns[j]);
      return true;
    };
  };
  const RecordCase cases[] = {
      {"register value written", txn_field(kMisc0, 1, [](MemoryTransaction& x) { x.word += 1; })},
      {"memory word read", txn_field(kMem0, 0, [](MemoryTransaction& x) { x.word += 1, x.prev_word += 1; })},
      {"word before a write", txn_field(kMem1, 1, [](MemoryTransaction& x) { x.prev_word += 1; })},
      {"previous access cycle", txn_field(kMisc0, 0, [](MemoryTransaction& x) { x.prev_cycle -= 2; })},
      {"cycle-table count",
       [](PreflightResult& t) {
         for (PreflightCycle& c : t.cycles)
           if (c.cycle_table_counts[0] != 0) return ++c.cycle_table_counts[0], true;
         return false;
       }},
      {"next pc", [](PreflightResult& t) { return t.cycles[t.cycles.size() / 2].pc += 4, true; }},
      {"mode", [](PreflightResult& t) { return t.cycles[t.cycles.size() / 2].mode ^= 1, true; }},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    Result<WitnessGenerator> gen = Rv32imProver().preflight_with(g.run.segments[0].segment, test_random_words());
    ASSERT_TRUE(gen.ok()) << gen.error().to_string();
    ASSERT_TRUE(c.change(gen->trace)) << "no such record in the segment";
    // The injector carries a copy of some records: build it again from the changed ones.
    gen->injector = build_injector(gen->trace, gen->rows);
    ::testing::internal::CaptureStdout();  // the accessors' and externs' diagnostic lines
    Result<WitnessBuffers> w = generate_witness(top_hal(), *gen, &cpu::step_Top);
    if (!w.ok()) {
      ::testing::internal::GetCapturedStdout();
      EXPECT_FALSE(w.error().message().empty());
      continue;
    }
    const std::array<Fp, kMixCount> mix = test_mix();
    Result<AccumBuffers> a = accumulate_witness(top_hal(), *gen, *w, mix, kAccumSteps);
    ::testing::internal::GetCapturedStdout();
    if (!a.ok()) continue;  // the accumulation refused the witness
    const std::vector<uint32_t> data = words_of(w->data), accum = words_of(a->accum);
    std::vector<uint32_t> mix_words(kMixCount);
    for (size_t i = 0; i < kMixCount; ++i) mix_words[i] = mix[i].raw();
    const AccumCells cells{data, accum, mix_words, gen->rows};
    EXPECT_NE(cells.closing_total(), FpExt()) << "the changed record was accepted";
  }
}

}  // namespace
}  // namespace ornix::rv32im::testing
