// The witness generator: the global cells and the injector built from a segment's preflight,
// the buffers filled in the three modes of the witness entry point, and the failures that
// reach the host.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "circuit-rv32im/prove/hal/witness_buffers.h"
#include "circuit-rv32im/prove/witgen/witness_generator.h"
#include "circuit-rv32im/tests/preflight_harness.h"
#include "circuit-rv32im/tests/witness_fixture.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/hal/cpu_hal.h"

namespace ornix::rv32im::testing {
namespace {

using ornix::circuit::rv32im_v2::cpu::DATA_COLUMNS;

// The loop test guest over a few iterations (its count is the first data word), with an
// input digest.
PreflightSegment small_segment(uint32_t po2 = 14) {
  std::optional<ImageBuilder> image = load_guest("loop");
  // A missing guest is recorded as a non-fatal failure and an empty segment is returned, so the
  // calling test fails without crashing.
  if (!image) ADD_FAILURE() << "the test guests were not built";
  if (!image) return {};
  // The loop guest reads its iteration count from the word at 0x20000, so 40 keeps the run short
  // while still looping.
  image->word(0x20000, 40);
  PreflightSegment s = one_segment(*image, nullptr, po2).segment;
  // Each digest word gets different low and high halves (k = 0 gives 0x10002000: low 0x2000, high
  // 0x1000), so a swapped split of a word into two 16-bit cells shows up in the global checks.
  for (uint32_t k = 0; k < 8; ++k) s.input_digest.words[k] = 0x10002000u * (k + 1) + k;
  // This value must reappear unchanged in global cell 53.
  s.stop_cycle = 4321;
  return s;
}

WitnessGenerator generator_of(const PreflightSegment& s) {
  // The random words are fixed here, so the random global cells 49 to 52 are reproducible; a
  // failed preflight yields a default generator after the expectation records the error.
  Result<WitnessGenerator> g = Rv32imProver().preflight_with(s, test_random_words());
  EXPECT_TRUE(g.ok()) << g.error().to_string();
  return g.ok() ? std::move(g).value() : WitnessGenerator{};
}

CpuHal& test_hal() {
  // One HAL is built on first use and shared by every test in this file.
  static CpuHal hal(poseidon2_hash_suite());
  return hal;
}

// Converts a buffer to the raw words of its elements; unset cells read 0xFFFFFFFF in the checks
// below, and cleared cells read 0.
std::vector<uint32_t> words_of(const CpuBuffer<Fp>& b) {
  auto r = b.read_slice();
  std::vector<uint32_t> out(r.size());
  for (size_t i = 0; i < r.size(); ++i) out[i] = r[i].raw();
  return out;
}

TEST(WitnessGlobals, CellsTheHostKnows) {
  PreflightSegment s = small_segment();
  // The nonce's third field lands in word 0, the low half of its 64-bit field in word 1
  // (0xDDDDEEEE) and the high half in word 2 (0xBBBBCCCC).
  s.work_nonce = WkprNonce{{0x11112222, 0x33334444, 0x55556666, 0x77778888, 0x9999AAAA}, 0x0BBBBCCCCDDDDEEEEull, 7};
  const auto g = build_global_vec(s, test_random_words());
  // Layout checked here: 0–15 input digest, 16 a flag, 17–32 unset, 33–48 nonce words, 49–52
  // random words, 53 stop cycle, 54–69 pre digest, 70–89 unset.
  for (uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(g[2 * k], Fp(s.input_digest.words[k] & 0xFFFF)) << k;
    EXPECT_EQ(g[2 * k + 1], Fp(s.input_digest.words[k] >> 16)) << k;
    EXPECT_EQ(g[54 + 2 * k], Fp(s.pre_digest.words[k] & 0xFFFF)) << k;
    EXPECT_EQ(g[55 + 2 * k], Fp(s.pre_digest.words[k] >> 16)) << k;
  }
  EXPECT_EQ(g[16], Fp(1));
  const std::array<uint32_t, 8> words = nonce_words_of(s.work_nonce);
  EXPECT_EQ(words[0], 7u);
  EXPECT_EQ(words[1], 0xDDDDEEEEu);
  EXPECT_EQ(words[2], 0xBBBBCCCCu);
  for (uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(g[33 + 2 * k], Fp(words[k] & 0xFFFF)) << k;
    EXPECT_EQ(g[34 + 2 * k], Fp(words[k] >> 16)) << k;
  }
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(g[49 + k], test_random_words()[k]);
  EXPECT_EQ(g[53], Fp(4321));
  for (uint32_t c = 17; c <= 32; ++c) EXPECT_EQ(g[c], Fp::invalid()) << c;
  for (uint32_t c = 70; c <= 89; ++c) EXPECT_EQ(g[c], Fp::invalid()) << c;
}

TEST(WitnessGlobals, NoNonceNoTerminateState) {
  PreflightSegment s = small_segment();
  // With no terminate state and the default nonce, the nonce cells are 0 rather than unset, and
  // cell 16 is 0.
  s.terminate_state.reset();
  const auto g = build_global_vec(s, test_random_words());
  for (uint32_t c = 33; c <= 48; ++c) EXPECT_EQ(g[c], Fp(0)) << c;
  EXPECT_EQ(g[16], Fp(0));
}

// One cycle of each record kind, at rows 0 to 4 of an 8-row buffer.
PreflightResult records_of_each_kind() {
  PreflightResult r;
  r.cycles.resize(5);
  // Cycle i gets the i-th record pushed below, so its group can only touch row i; the mode
  // alternates 0, 1.
  for (uint32_t i = 0; i < 5; ++i) {
    r.cycles[i].pc = 0x12345678 + i;
    r.cycles[i].next_state = 40 + i;
    r.cycles[i].mode = uint8_t(i & 1);
  }
  r.accelerator_records.push_none();
  r.accelerator_records.push(EcallRecord{0x4000, 3, 17});
  Poseidon2Record p;
  p.state_present = 1, p.state_address = 2, p.output_address = 3, p.element_mode = 4, p.check_mode = 5;
  p.paging_kind = 6, p.substep = 7, p.input_address = 8, p.blocks_left = 9, p.flow_code = 10;
  for (uint32_t k = 0; k < 24; ++k) p.cells[k] = 100 + k;
  p.check_value = {Fp(21).raw(), Fp(22).raw(), Fp(23).raw(), Fp(24).raw()};
  p.next_cycle_state = 24;
  r.accelerator_records.push(p);
  ShaRecord sha;
  sha.state_in_address = 11, sha.state_out_address = 12, sha.data_address = 13, sha.blocks_left = 14;
  sha.round_constants_address = 15, sha.round = 16, sha.a = 1, sha.e = 0x80000000, sha.w = 0xA5A5A5A5;
  sha.next_cycle_state = 35;
  r.accelerator_records.push(sha);
  BigIntRecord b;
  for (uint32_t k = 0; k < 16; ++k) b.data[k] = uint8_t(200 + k);
  b.mode = 31, b.pc = 32, b.coeff = 33, b.next_cycle_state = 41, b.poly_op = 3, b.is_ecall = 1;
  r.accelerator_records.push(b);
  return r;
}

std::map<std::pair<uint32_t, uint32_t>, Fp> group_cells(const Injector& in, size_t g) {
  std::map<std::pair<uint32_t, uint32_t>, Fp> cells;
  // The index is column-major (col * rows + row): with 8 rows, index 115 is row 3, column 14.
  for (uint32_t j = in.offsets[g]; j < in.offsets[g + 1]; ++j)
    cells[{uint32_t(in.index[j] % in.rows), uint32_t(in.index[j] / in.rows)}] = in.values[j];
  return cells;
}

using Cells = std::map<std::pair<uint32_t, uint32_t>, Fp>;
// The value a group gives cell (row, col); unset when it gives none.
Fp at(const Cells& cells, uint32_t row, uint32_t col) {
  auto it = cells.find({row, col});
  return it == cells.end() ? Fp::invalid() : it->second;
}

TEST(WitnessInjector, PairsOfEveryRecordKind) {
  const PreflightResult r = records_of_each_kind();
  const Injector in = build_injector(r, 8);
  ASSERT_EQ(in.offsets.size(), 6u);
  EXPECT_EQ(in.offsets[0], 0u);
  EXPECT_EQ(in.index.size(), in.values.size());
  // Each cycle has five base cells (columns 0 and 14–17), plus 3 for the ecall, 11 + 24 + 4 = 39
  // for Poseidon2, 6 + 1 + 96 = 103 for SHA and 6 + 16 = 22 for BigInt.
  const size_t pairs[5] = {5, 8, 44, 108, 27};
  for (size_t g = 0; g < 5; ++g) EXPECT_EQ(in.offsets[g + 1] - in.offsets[g], pairs[g]) << "group " << g;

  for (uint32_t i = 0; i < 5; ++i) {
    auto cells = group_cells(in, i);
    for (auto& [rc, v] : cells) ASSERT_EQ(rc.first, i) << "a pair outside its cycle's row";
    EXPECT_EQ(at(cells, i, 0), Fp(i));
    // The pc is split into 16-bit halves; adding i up to 4 to 0x12345678 never carries into the
    // high half.
    EXPECT_EQ(at(cells, i, 14), Fp(0x5678 + i));
    EXPECT_EQ(at(cells, i, 15), Fp(0x1234));
    EXPECT_EQ(at(cells, i, 16), Fp(40 + i));
    EXPECT_EQ(at(cells, i, 17), Fp(i & 1));
  }
  auto ecall = group_cells(in, 1);
  EXPECT_EQ(at(ecall, 1, 89), Fp(0x4000));
  EXPECT_EQ(at(ecall, 1, 90), Fp(3));
  EXPECT_EQ(at(ecall, 1, 91), Fp(17));

  auto p2 = group_cells(in, 2);
  const std::vector<std::pair<uint32_t, uint32_t>> p2_cols = {{29, 1}, {30, 2}, {31, 3}, {32, 4}, {33, 5}, {34, 6},
                                                               {35, 24}, {36, 7}, {37, 8}, {38, 9}, {39, 10}};
  for (auto [col, v] : p2_cols) EXPECT_EQ(at(p2, 2, col), Fp(v)) << col;
  for (uint32_t k = 0; k < 24; ++k) EXPECT_EQ(at(p2, 2, 40 + k), Fp(100 + k)) << k;
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(at(p2, 2, 64 + k), Fp(21 + k)) << "fold " << k;

  auto sha = group_cells(in, 3);
  // Columns 29–34 hold the six SHA fields in the order they were assigned: state-in, state-out,
  // data, blocks left, round constants and round.
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(at(sha, 3, 29 + k), Fp(11 + k)) << k;
  EXPECT_EQ(at(sha, 3, 35), Fp(35));
  EXPECT_EQ(at(sha, 3, 36), Fp(1));  // w6 = 1: only its lowest bit
  for (uint32_t b = 1; b < 32; ++b) EXPECT_EQ(at(sha, 3, 36 + b), Fp(0)) << b;
  // The value e is 0x80000000, so of its bits in columns 68–99 (lowest first), only column 99 is
  // 1.
  for (uint32_t b = 0; b < 32; ++b) EXPECT_EQ(at(sha, 3, 68 + b), Fp(b == 31 ? 1 : 0)) << b;
  for (uint32_t b = 0; b < 32; ++b) EXPECT_EQ(at(sha, 3, 100 + b), Fp((0xA5A5A5A5u >> b) & 1)) << b;

  auto bi = group_cells(in, 4);
  // BigInt columns: 29 is_ecall, 30 mode, 31 pc, 32 poly_op, 33 coeff and 50 next state, with the
  // 16 data bytes in 34–49.
  const std::vector<std::pair<uint32_t, uint32_t>> bi_cols = {{29, 1}, {30, 31}, {31, 32}, {32, 3}, {33, 33}, {50, 41}};
  for (auto [col, v] : bi_cols) EXPECT_EQ(at(bi, 4, col), Fp(v)) << col;
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(at(bi, 4, 34 + k), Fp(200 + k)) << k;
}

TEST(WitnessGenerator, PreflightOfASegment) {
  const PreflightSegment s = small_segment();
  const WitnessGenerator g = generator_of(s);
  // The value po2 = 14 gives 2^14 = 16384 rows; the trace has one cycle per row and the injector
  // one group per cycle, hence rows + 1 offsets.
  EXPECT_EQ(g.rows, 16384u);
  EXPECT_EQ(g.po2, 14u);
  EXPECT_EQ(g.trace.cycles.size(), 16384u);
  EXPECT_EQ(g.globals, build_global_vec(s, test_random_words()));
  EXPECT_EQ(g.injector.offsets.size(), g.trace.cycles.size() + 1);
  EXPECT_EQ(g.injector.rows, 16384u);
  // Two preflights of one segment differ in the random cells only.
  Result<WitnessGenerator> other = Rv32imProver().preflight(s);
  ASSERT_TRUE(other.ok()) << other.error().to_string();
  for (uint32_t c = 0; c < global_cell::COUNT; ++c)
    if (c < 49 || c > 52) { EXPECT_EQ(other->globals[c], g.globals[c]) << c; }
  EXPECT_EQ(other->injector.index, g.injector.index);
}

TEST(WitnessGenerator, PreflightErrorsPassUnchanged) {
  PreflightSegment s = small_segment();
  // The preflight's error must reach the caller with the same message that preflight_error gives
  // for this segment.
  s.po2 = 12;
  Result<WitnessGenerator> g = Rv32imProver().preflight(s);
  ASSERT_FALSE(g.ok());
  EXPECT_EQ(g.error().message(), preflight_error(s));
}

// The buffers after the stand-in step in one mode, before zeroing.
struct Filled {
  std::vector<uint32_t> global, data;
};
Filled fill(const PreflightSegment& s, uint32_t mode) {
  WitnessGenerator g = generator_of(s);
  Result<WitnessBuffers> w = fill_witness(test_hal(), g, &standin::step, mode);
  EXPECT_TRUE(w.ok()) << w.error().to_string();
  if (!w.ok()) return {};
  // The code buffer is all unset before zeroing; after generate_witness it is all 0.
  EXPECT_EQ(words_of(w->code), std::vector<uint32_t>(g.rows, 0xFFFFFFFF));
  return {words_of(w->global), words_of(w->data)};
}

TEST(WitnessModes, SerialModesMatchTheParallelOne) {
  const PreflightSegment s = small_segment();
  // Modes 0, 1 and 2 are the parallel, serial and descending runs named in the failure test below.
  const Filled m0 = fill(s, 0), m1 = fill(s, 1), m2 = fill(s, 2);
  ASSERT_EQ(m0.data.size(), 16384u * DATA_COLUMNS);
  EXPECT_TRUE(m0.data == m1.data);
  EXPECT_TRUE(m0.data == m2.data);
  EXPECT_EQ(m0.global, m1.global);
  EXPECT_EQ(m0.global, m2.global);
  // The store-root cycle completed the post-state root; the table cycles saw every count.
  for (uint32_t c = 70; c < 86; ++c) EXPECT_NE(m0.global[c], 0xFFFFFFFFu) << c;
  WitnessGenerator g = generator_of(s);
  const uint64_t rows = g.rows, split = g.trace.table_split_cycle;
  uint64_t counted = 0;
  // Only rows from the table split on whose first counter cell is set are table cycles; their
  // sixteen counters are summed.
  for (uint64_t r = split; r < rows; ++r)
    if (m0.data[standin::COL_COUNTS * rows + r] != 0xFFFFFFFFu)
      for (uint64_t k = 0; k < 16; ++k) counted += Fp::from_raw(m0.data[(standin::COL_COUNTS + k) * rows + r]).as_u32();
  // Each transaction counts once in each of the two tables; the table cycles add nothing.
  EXPECT_EQ(counted, 2 * g.trace.txns.size());
}

TEST(WitnessModes, UnknownModeComputesNothing) {
  // Mode 3 runs no step: the data must equal the injected pairs on an unset background.
  const Filled m = fill(small_segment(), 3);
  WitnessGenerator g = generator_of(small_segment());
  std::vector<uint32_t> injected(g.rows * DATA_COLUMNS, 0xFFFFFFFF);
  for (size_t j = 0; j < g.injector.index.size(); ++j) injected[g.injector.index[j]] = g.injector.values[j].raw();
  EXPECT_TRUE(m.data == injected);
}

TEST(WitnessBuffers, ZeroizedAfterTheKernel) {
  WitnessGenerator g = generator_of(small_segment());
  Result<WitnessBuffers> w = generate_witness(test_hal(), g, &standin::step);
  ASSERT_TRUE(w.ok()) << w.error().to_string();
  const std::vector<uint32_t> data = words_of(w->data);
  for (uint32_t v : data) ASSERT_NE(v, 0xFFFFFFFFu);
  for (uint64_t r = 0; r < g.rows; ++r) ASSERT_EQ(data[standin::COL_NEVER * g.rows + r], 0u);
  EXPECT_EQ(words_of(w->code), std::vector<uint32_t>(g.rows, 0));
  const std::vector<uint32_t> global = words_of(w->global);
  for (uint32_t c = 86; c < 90; ++c) EXPECT_EQ(global[c], 0u) << c;
}

TEST(WitnessBuffers, KernelFailuresCarryTheirContext) {
  struct Case {
    const char* name;
    uint32_t mode;
    uint64_t fail_at;
  };
  // The failure cycles are 5000 in the middle, 17 early, and 16383 (the last row, which the
  // descending run reaches first).
  for (const Case& c : {Case{"parallel", 0, 5000}, Case{"serial", 1, 17}, Case{"descending", 2, 16383}}) {
    SCOPED_TRACE(c.name);
    WitnessGenerator g = generator_of(small_segment());
    // The value fail_at is a shared variable read by failing_step, so it is set before each fill.
    standin::fail_at = c.fail_at;
    Result<WitnessBuffers> w = fill_witness(test_hal(), g, &standin::failing_step, c.mode);
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error().message(), "stand-in failure at " + std::to_string(c.fail_at));
    // Each failure gains exactly one context line, whatever the mode.
    EXPECT_EQ(w.error().context(), std::vector<std::string>{"witness generation failure"});
  }
}

}  // namespace
}  // namespace ornix::rv32im::testing
