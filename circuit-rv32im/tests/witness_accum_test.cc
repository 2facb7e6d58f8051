// The accumulation after the witness of real guest segments: over every segment of the
// built-in guest and of the test guests every argument closes (the cyclic total is zero) and
// every row's accumulation checks hold (the longer runs: witness_accum_proving_test); a
// witness cell changed before the accumulation breaks it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <span>

#include "circuit-rv32im/prove/witgen/bigint_accum_state.h"
#include "circuit-rv32im/tests/witness_accum_rig.h"

namespace ornix::rv32im::testing {
namespace {

TEST(WitnessAccum, BuiltinGuestSegmentsClose) {
  size_t n = 0;
  for (const GuestCase& c : {GuestCase{"", 0, 14}, GuestCase{"", 1000, 14}, GuestCase{"", 1000, 16},
                             GuestCase{"", 27, 13, 0, 2}})
    n += check_guest_accum(c);
  EXPECT_GT(n, 0u);
}

TEST(WitnessAccum, TestGuestSegmentsClose) {
  for (const GuestCase& c : {GuestCase{"instructions", 0, 14}, GuestCase{"ecalls", 0, 15}, GuestCase{"pages", 0, 16},
                             GuestCase{"loop", 0, 14, 3000}})
    EXPECT_GT(check_guest_accum(c), 0u) << c.guest;
  // A segment with a trap has no witness (README); the guest's other segments close.
  check_guest_accum(GuestCase{"traps", 0, 14});
}

// The BigInt0 state the Top step writes: the op, and the first of the sixteen bytes.
constexpr uint16_t kBigIntOpColumn = 32;
constexpr uint16_t kBigIntByteColumn = 34;

namespace accum = circuit::rv32im_v2::components;

// The first segment of the ecalls guest whose cycles reach `arm`, or null.
const PreflightSegment* ecalls_segment_with(uint32_t arm) {
  static const GuestSegments g = test_guest_segments("ecalls", 15);
  static const std::vector<std::set<int>> majors = [] {
    std::vector<std::set<int>> out;
    for (const ExecutedSegment& e : g.run.segments) {
      out.emplace_back();
      for (const auto& [major, minor] : reached(preflight_ok(e.segment))) out.back().insert(major);
    }
    return out;
  }();
  EXPECT_TRUE(g.missing.empty()) << g.missing;
  for (size_t k = 0; k < majors.size(); ++k)
    if (majors[k].contains(static_cast<int>(arm))) return &g.run.segments[k].segment;
  return nullptr;
}

// On the segment with the ecalls guest's big-integer run: the three phases give the sums of a
// plain serial recomputation, and the same buffers on one thread as on all of them.
TEST(WitnessAccum, PhasesMatchASerialRecomputation) {
  const PreflightSegment* segment = ecalls_segment_with(kBigInt0);
  ASSERT_NE(segment, nullptr);
  const AccumulatedSegment s = accumulate_segment(*segment);
  ASSERT_TRUE(s.witness_error.empty()) << s.witness_error;
  ASSERT_TRUE(s.accum_status.ok()) << s.accum_status.error().to_string();
  EXPECT_EQ(accum::testing::serial_sums_mismatch(s.cells()), "");
}

TEST(WitnessAccum, SameBuffersOnOneThreadAndOnAll) {
  const PreflightSegment* segment = ecalls_segment_with(kBigInt0);
  ASSERT_NE(segment, nullptr);
  AccumulatedSegment s = accumulate_segment(*segment);
  ASSERT_TRUE(s.witness_error.empty()) << s.witness_error;
  ASSERT_TRUE(s.accum_status.ok()) << s.accum_status.error().to_string();
  // The same accumulation with phases 1 and 3 in one chunk, on one worker.
  const uint64_t rows = s.generator.rows;
  std::vector<uint32_t> accum(rows * cpu::ACCUM_COLUMNS, cpu::UNSET_CELL), global(cpu::GLOBAL_COLUMNS, 0);
  const std::array<Fp, kMixCount> mix = test_mix();
  ASSERT_TRUE(fill_bigint_accum_state(s.generator.trace.accelerator_records, FpExt(mix[32], mix[33], mix[34], mix[35]),
                                      accum.data(), rows)
                  .ok());
  cpu::RawBuffer bufs[4] = {{s.data.data(), rows, cpu::DATA_COLUMNS, true},
                            {accum.data(), rows, cpu::ACCUM_COLUMNS, true},
                            {global.data(), 1, cpu::GLOBAL_COLUMNS, true},
                            {s.mix.data(), 1, cpu::MIX_COLUMNS, true}};
  PreflightTrace trace = s.generator.trace.trace();
  cpu::LookupTables tables;
  cpu::accum_phase1(bufs, &trace, &tables, rows, kAccumSteps.step, kAccumSteps.reads_previous, 1);
  bufs[1].checked = false;
  cpu::accum_phase2(bufs[1], rows);
  cpu::accum_phase3(bufs[1], rows, 1);
  for (uint32_t& v : accum)
    if (v == cpu::UNSET_CELL) v = 0;
  EXPECT_TRUE(accum == s.accum) << "the buffers differ";
}

// A data cell of a finished witness: field f (0 the count) of an argument entry.
struct EntryCell {
  uint64_t row = 0;
  uint16_t column = 0;
};

// Field f of the first entry of `kind` with a nonzero count in a row of `arm` (and, for
// BigInt0, a row whose op is not 0, so that its bytes enter the state).
std::optional<EntryCell> find_entry(const WitnessGenerator& g, std::span<const Fp> data, uint32_t arm,
                                    accum::TermKind kind, uint32_t f) {
  const auto at = [&](uint64_t row, uint16_t col) { return data[uint64_t{col} * g.rows + row]; };
  for (uint64_t r = 0; r < g.rows; ++r) {
    if (g.trace.cycles[r].major != static_cast<int>(arm)) continue;
    if (arm == kBigInt0 && at(r, kBigIntOpColumn) == Fp()) continue;
    const auto& terms = accum::kArmTerms[arm].terms;
    for (size_t i = 0; i < terms.size(); ++i)
      if (terms[i].kind == kind && at(r, accum::testing::term_column(arm, i, 0)) != Fp())
        return EntryCell{r, accum::testing::term_column(arm, i, f)};
  }
  return std::nullopt;
}

struct Tamper {
  const char* name;
  uint32_t arm;
  accum::TermKind kind;
  uint32_t field;                  // of the entry found; for BigInt0 the byte column instead
  std::function<Fp(Fp)> change;
  const char* error;  // the accumulation's error, or "" when it completes and the sums do not close
};

// One cell of a real segment's witness changed after witness generation breaks the
// accumulation: the sums no longer close (so row 0, which receives the segment's total, fails
// its check), or, for a byte of a big-integer run, the accumulation step disagrees with the
// host's state of the run.
TEST(WitnessAccum, TamperingBreaksTheClosingOrARowCheck) {
  using enum accum::TermKind;
  const auto plus_one = [](Fp v) { return v + Fp(1); };
  const Tamper cases[] = {
      {"memory value", kMem0, Mem, 3, plus_one, ""},
      {"memory cycle", kMem0, Mem, 2, plus_one, ""},
      {"register value", kMisc0, Mem, 4, plus_one, ""},
      {"lookup count", kControl0, U16, 0, plus_one, ""},
      {"byte table count", kControl0, U8, 0, plus_one, ""},
      {"byte lookup value", kECall0, U8, 1, plus_one, ""},
      {"cycle entry removed", kMisc0, Cycle, 0, [](Fp) { return Fp(); }, ""},
      {"cycle table entry removed", kControl0, Cycle, 0, [](Fp) { return Fp(); }, ""},
      {"big-integer witness byte", kBigInt0, U8, kBigIntByteColumn, plus_one, "Inconsistent set"},
  };
  for (const Tamper& c : cases) {
    SCOPED_TRACE(c.name);
    const PreflightSegment* segment = ecalls_segment_with(c.arm);
    ASSERT_NE(segment, nullptr);
    bool found = false;
    const AccumulatedSegment s = accumulate_segment(*segment, [&](WitnessGenerator& gen, const WitnessBuffers& w) {
      auto data = w.data.write_slice();
      std::optional<EntryCell> e = find_entry(gen, data.span(), c.arm, c.kind, c.arm == kBigInt0 ? 0 : c.field);
      if (!e) return;
      if (c.arm == kBigInt0) e->column = static_cast<uint16_t>(c.field);
      Fp& cell = data[uint64_t{e->column} * gen.rows + e->row];
      cell = c.change(cell);
      found = true;
    });
    ASSERT_TRUE(s.witness_error.empty()) << s.witness_error;
    ASSERT_TRUE(found) << "no such entry in the segment";
    if (c.error[0] != 0) {
      ASSERT_FALSE(s.accum_status.ok());
      EXPECT_EQ(s.accum_status.error().message(), c.error);
      continue;
    }
    ASSERT_TRUE(s.accum_status.ok()) << s.accum_status.error().to_string();
    EXPECT_NE(s.cells().closing_total(), FpExt());
    EXPECT_EQ(accum::testing::failing_accum_rows(s.cells()), std::vector<uint64_t>{0});
  }
}

}  // namespace
}  // namespace ornix::rv32im::testing
