// Runs the real Top step over guest segments: every cycle on its own (so that every cycle is
// checked even where an earlier one failed), and the three modes of the witness entry point,
// which must agree bit for bit, and the big-integer extraction over the rows written. A cycle
// may fail only because a trap came before it; anything else is a fault.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "circuit-rv32im/components/accum/accum_mode.h"
#include "circuit-rv32im/components/accum/top_extract.h"
#include "circuit-rv32im/kernels/entry.h"
#include "circuit-rv32im/kernels/steps.h"
#include "circuit-rv32im/layout/top_layout.h"
#include "circuit-rv32im/prove/hal/witness_buffers.h"
#include "circuit-rv32im/tests/witness_guests.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/hal/cpu_hal.h"

namespace ornix::rv32im::testing {

namespace cpu = circuit::rv32im_v2::cpu;

inline const std::array<std::string, 13> kArmNames = {"Misc0", "Misc1", "Misc2",    "Mul0",      "Div0",
                                                      "Mem0",  "Mem1",  "Control0", "ECall0",    "Poseidon0",
                                                      "Poseidon1", "Sha0", "BigInt0"};
// A trap records its handler read and its MEPC write in the cycle that follows it, and the
// circuit has no arm that consumes them: that cycle's witness fails at its first access.
inline const std::string kAfterTrap = "memory peek not in preflight";
inline constexpr uint32_t kTrapVectorWord = 0x3FFFC800;

inline bool follows_trap(const PreflightResult& r, size_t cycle) {
  const uint32_t cursor = r.cycles[cycle].txn_cursor;
  return cursor < r.txns.size() && r.txns[cursor].cycle >> 1 == cycle && r.txns[cursor].addr >= kTrapVectorWord &&
         r.txns[cursor].addr < kTrapVectorWord + 10;
}

inline CpuHal& top_hal() {
  static CpuHal hal(poseidon2_hash_suite());
  return hal;
}

inline std::vector<uint32_t> words_of(const CpuBuffer<Fp>& b) {
  auto r = b.read_slice();
  std::vector<uint32_t> out(r.size());
  for (size_t i = 0; i < r.size(); ++i) out[i] = r[i].raw();
  return out;
}

// The data columns the layout gives an arm: the head entries and the arm's own.
inline std::set<uint16_t> arm_columns(int major) {
  static const std::array<std::pair<uint32_t, uint32_t>, 13> arms = {{
      {cpu::kMisc0LayoutFirst, cpu::kMisc0LayoutEntries},         {cpu::kMisc1LayoutFirst, cpu::kMisc1LayoutEntries},
      {cpu::kMisc2LayoutFirst, cpu::kMisc2LayoutEntries},         {cpu::kMul0LayoutFirst, cpu::kMul0LayoutEntries},
      {cpu::kDiv0LayoutFirst, cpu::kDiv0LayoutEntries},           {cpu::kMem0LayoutFirst, cpu::kMem0LayoutEntries},
      {cpu::kMem1LayoutFirst, cpu::kMem1LayoutEntries},           {cpu::kControl0LayoutFirst, cpu::kControl0LayoutEntries},
      {cpu::kECall0LayoutFirst, cpu::kECall0LayoutEntries},       {cpu::kPoseidon0LayoutFirst, cpu::kPoseidon0LayoutEntries},
      {cpu::kPoseidon1LayoutFirst, cpu::kPoseidon1LayoutEntries}, {cpu::kSha0LayoutFirst, cpu::kSha0LayoutEntries},
      {cpu::kBigInt0LayoutFirst, cpu::kBigInt0LayoutEntries},
  }};
  std::set<uint16_t> cols;
  auto add = [&](uint32_t first, uint32_t n) {
    for (uint32_t e = first; e < first + n; ++e)
      if (cpu::kTopLayout[e] != cpu::kUndescribedColumn) cols.insert(cpu::kTopLayout[e]);
  };
  add(0, cpu::kMisc0LayoutFirst);
  add(arms[major].first, arms[major].second);
  return cols;
}

// What running every cycle on its own found.
struct CycleByCycle {
  std::vector<uint32_t> global, data;
  std::vector<std::string> failure;  // per cycle; empty when the cycle completed
  size_t after_trap = 0;             // cycles that failed because a trap came before them
};

// Every cycle below the table split, then the rest, each on its own; a failing cycle leaves
// its partial cells and does not stop the others. With `expect_clean`, a cycle may fail only
// because a trap came before it.
inline CycleByCycle run_cycle_by_cycle(WitnessGenerator& g, bool expect_clean = true) {
  CycleByCycle out;
  WitnessBuffers w = witness_buffers_new(top_hal(), g);
  auto tables = std::make_unique<cpu::LookupTables>();
  std::vector<bool> trapped(g.trace.cycles.size());
  for (size_t c = 0; c < trapped.size(); ++c) trapped[c] = follows_trap(g.trace, c);
  {
    auto global = w.global.write_slice();
    auto data = w.data.write_slice();
    KernelBuffers buffers = kernel_buffers(g, global.data(), data.data());
    PreflightTrace trace = g.trace.trace();
    out.failure.resize(g.trace.cycles.size());
    ::testing::internal::CaptureStdout();  // the accessors' and externs' diagnostic lines
    for (uint64_t c = 0; c < g.trace.cycles.size(); ++c) {
      try {
        cpu::exec_cycle(buffers.raw, &trace, tables.get(), c, &cpu::step_Top);
      } catch (const std::exception& e) {
        out.failure[c] = e.what();
      }
    }
    ::testing::internal::GetCapturedStdout();
  }
  out.global = words_of(w.global);
  out.data = words_of(w.data);
  for (size_t c = 0; c < out.failure.size(); ++c) {
    if (out.failure[c].empty()) continue;
    const int major = g.trace.cycles[c].major;
    if (trapped[c] && out.failure[c] == kAfterTrap) {
      ++out.after_trap;
      continue;
    }
    if (!expect_clean) continue;
    ADD_FAILURE() << "cycle " << c << " pc " << std::hex << g.trace.cycles[c].pc << std::dec << " (" << kArmNames[major]
                  << ", minor " << int(g.trace.cycles[c].minor) << "): " << out.failure[c];
  }
  return out;
}

// The columns of its own arm that rows of each major leave unset, over the rows that
// completed.
inline std::map<int, std::set<uint16_t>> unset_arm_columns(const WitnessGenerator& g, const CycleByCycle& r) {
  std::map<int, std::set<uint16_t>> out;
  std::map<int, std::set<uint16_t>> cols;
  for (uint64_t c = 0; c < g.trace.cycles.size(); ++c) {
    if (!r.failure[c].empty()) continue;
    const int major = g.trace.cycles[c].major;
    if (!cols.contains(major)) cols[major] = arm_columns(major);
    out[major];  // the arm ran
    for (uint16_t col : cols[major])
      if (r.data[uint64_t(col) * g.rows + c] == cpu::UNSET_CELL) out[major].insert(col);
  }
  return out;
}

// The big-integer extraction of every row whose cycle completed, over the buffers as the
// cycles left them (strict: loading a cell the Top step left unset fails): its walk of the
// Top step loads only written cells and stores nothing, and it gives a BigInt0 row's op,
// coefficient and digits (data columns 32 to 49), zeros on every other row.
inline void expect_extraction_of_written_rows(const WitnessGenerator& g, const CycleByCycle& r) {
  namespace components = circuit::rv32im_v2::components;
  std::vector<uint32_t> data = r.data, global = r.global;
  cpu::RawBuffer data_raw{data.data(), g.rows, cpu::DATA_COLUMNS, true};
  cpu::RawBuffer global_raw{global.data(), 1, cpu::GLOBAL_COLUMNS, true};
  cpu::MutableBufObj data_cells(&data_raw);
  cpu::GlobalBufObj global_cells(&global_raw);
  for (uint64_t c = 0; c < r.failure.size(); ++c) {
    if (!r.failure[c].empty()) continue;
    cpu::ExecContext ctx{nullptr, nullptr, c};
    components::WitnessAccumMode x(ctx, nullptr, &data_cells, nullptr, &global_cells);
    std::array<uint32_t, 18> want{}, got{};
    if (g.trace.cycles[c].major == 12)
      for (uint16_t i = 0; i < 18; ++i) want[i] = Fp::from_raw(data[(32 + i) * g.rows + c]).as_u32();
    try {
      const auto e = components::exec_TopExtract(x, cpu::kTopLayout);
      got[0] = e.polyOp.as_u32();
      got[1] = e.coeff.as_u32();
      for (size_t i = 0; i < 16; ++i) got[2 + i] = e.digits[i].as_u32();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "row " << c << ": " << e.what();
      return;
    }
    ASSERT_EQ(got, want) << "row " << c;
  }
  EXPECT_TRUE(data == r.data) << "the extraction changed the data buffer";
}

// Modes 0, 1 and 2 over fresh generators of `segment`: the segment's witness fails as its
// cycles did, or all three complete with the same buffers.
inline void expect_modes_agree(const PreflightSegment& segment, const CycleByCycle& cycles) {
  std::vector<uint32_t> first_global, first_data;
  for (uint32_t mode : {0u, 1u, 2u}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Result<WitnessGenerator> g = Rv32imProver().preflight_with(segment, test_random_words());
    ASSERT_TRUE(g.ok()) << g.error().to_string();
    ::testing::internal::CaptureStdout();
    Result<WitnessBuffers> w = fill_witness(top_hal(), *g, &cpu::step_Top, mode);
    ::testing::internal::GetCapturedStdout();
    if (cycles.after_trap != 0) {
      // Cycles after a trap: the segment's witness fails, and says why.
      ASSERT_FALSE(w.ok());
      EXPECT_EQ(w.error().context(), std::vector<std::string>{"witness generation failure"});
      EXPECT_EQ(w.error().message(), kAfterTrap);
      return;  // the serial modes fail alike
    }
    ASSERT_TRUE(w.ok()) << w.error().to_string();
    const std::vector<uint32_t> global = words_of(w->global), data = words_of(w->data);
    if (mode == 0) {
      first_global = global;
      first_data = data;
    } else {
      EXPECT_EQ(global, first_global);
      EXPECT_TRUE(data == first_data) << "the data buffers differ";
    }
  }
}

// Per arm, the columns of its own layout that some of its rows leave unwritten, and why.
// The other columns of a row are other arms' (the arms share the data columns), and every
// cell left unwritten is zeroed before the data group is committed. Every arm that runs is listed.
struct Unwritten {
  int major;
  std::set<uint16_t> columns;
  const char* why;
};

// The value cells of the zero-fill slots (a slot a minor does not use gets its count cell
// written as 0 and its value cell left alone).
inline const std::set<uint16_t> kZeroFill = {30, 32, 34, 36, 38};
// The second source-register read's memory cells, which a cycle with rs1 = rs2 (one read)
// does not write.
inline const std::set<uint16_t> kSecondRead = {113, 114, 115, 116, 118, 119, 120, 124, 127};

inline std::set<uint16_t> join(std::initializer_list<std::set<uint16_t>> parts) {
  std::set<uint16_t> out;
  for (const auto& p : parts) out.insert(p.begin(), p.end());
  return out;
}
inline std::set<uint16_t> range(uint16_t first, uint16_t last, uint16_t step = 1) {
  std::set<uint16_t> out;
  for (uint16_t c = first; c <= last; c += step) out.insert(c);
  return out;
}
inline std::set<uint16_t> every_other(uint16_t first, uint16_t last) { return range(first, last, 2); }
inline std::set<uint16_t> every_fourth(uint16_t first, uint16_t last) { return range(first, last, 4); }

inline const std::vector<Unwritten>& unwritten_table() {
  static const std::vector<Unwritten> table = {
      {kMisc0, join({kZeroFill, kSecondRead, range(132, 195)}),
       "zero-fill values, the second read, and the cells of the comparison and bitwise minors"},
      {kMisc1, join({kZeroFill, kSecondRead, range(132, 195)}),
       "zero-fill values, the second read, and the cells of the comparison, bitwise and branch minors"},
      {kMisc2, join({kZeroFill, kSecondRead, range(132, 138)}),
       "zero-fill values, the second read, and the comparison cells of the branch minors"},
      {kMul0, join({{40}, range(145, 152)}), "the shift amount's cells of the SLL and SLLI minors"},
      {kDiv0, join({{58, 60, 135, 136, 137, 138, 140, 141, 142, 146, 149}, range(177, 185)}),
       "the shift, sign and remainder-bound cells that only some minors or operand signs use"},
      {kMem0, join({kZeroFill, {112}}), "zero-fill values and the sub-word cell of the narrower loads"},
      {kMem1, kZeroFill, "zero-fill values"},
      {kControl0, range(30, 187),
       "each of the eight control sub-steps has its own part of the arm's layout and a row writes "
       "only its sub-step's cells (a done row almost none)"},
      // The accelerator arms lay their minors over one another, and several minors hold an
      // inner choice (a mux) of which a row writes one case: a row leaves the cells of the
      // other minors and of the cases it did not take.
      {kECall0, join({range(48, 51), range(53, 55), range(57, 60), range(62, 64), every_other(70, 88), range(104, 126)}),
       "the transactions of the host read and write minors (48-64), which the other minors zero-fill "
       "(count written, value cells left), the zero-fill values 70-88, and the bit and byte "
       "decompositions of the call number, address and length (104-126), which each minor places in its own way"},
      {kPoseidon0,
       join({range(69, 72), range(74, 76), range(78, 81), range(83, 85), range(87, 90), range(92, 94), range(96, 99),
             range(101, 103), range(105, 108), range(110, 112), range(114, 117), range(119, 121), range(123, 126),
             range(128, 130), range(132, 135), range(137, 139), every_other(141, 155), every_fourth(159, 187), {189, 191},
             range(196, 206)}),
       "the eight word transactions (69-139) and their order cells (141-155) of the entry, state load, load, "
       "output and state store minors, each written only in the case of its inner choice the row takes (element "
       "or packed loads; a word read, paged in, updated or unwritten; the output checked or written); the digest "
       "words' bound cells (159-187), only in the output write and the state store; the paging minor's node "
       "range (189, 191); the zero tests, bits and inverses of each minor's own choices (196-206)"},
      {kPoseidon1, range(114, 133), "cells of the full round's S-box powers, which the partial-rounds minor (1) does not have"},
      {kSha0,
       join({range(142, 145), range(147, 149), range(151, 154), range(156, 158), range(160, 163), range(165, 167),
             range(169, 172), range(174, 176), every_other(180, 186), range(191, 210)}),
       "the word transactions (142-176) and their order cells (180-186) of the ecall, state load, data load and "
       "state store minors, which the expansion round zero-fills and which the minors use in different numbers; "
       "the round counter's last test (191-195) and the carry cells of the new a and e words (196-210), which "
       "each minor places differently and the ecall minor does not have"},
      {kBigInt0,
       join({range(70, 73), range(75, 77), range(79, 82), range(84, 86), range(88, 91), range(93, 95), range(97, 100),
             range(102, 104), every_other(110, 160), range(165, 187)}),
       "the step's memory transactions (70-104) and their order cells (110-160), written only on the path the "
       "step takes (a word read, a byte write or witness bytes), and its op, address and end cells (165-187); "
       "the entry minor (0) writes none of the step's cells"},
  };
  return table;
}

struct GuestCase {
  const char* guest;  // a test guest, or "" for the built-in guest
  size_t input_bytes;
  uint32_t po2;
  uint32_t loop_iters = 0;
  // Nonzero: only the first `sample` segments and the last one are checked (a run cut into
  // thousands of segments).
  size_t sample = 0;
};

inline GuestSegments segments_of(const GuestCase& c) {
  return c.guest[0] == 0 ? builtin_guest_segments(c.input_bytes, c.po2)
                         : test_guest_segments(c.guest, c.po2, c.loop_iters);
}

inline void check_guest(const GuestCase& c, std::map<int, std::set<uint16_t>>& unset) {
  const GuestSegments g = segments_of(c);
  SCOPED_TRACE(g.name);
  ASSERT_TRUE(g.missing.empty()) << g.missing;
  ASSERT_TRUE(g.run.status.ok()) << g.run.status.error().to_string();
  ASSERT_FALSE(g.run.segments.empty());
  for (size_t k = 0; k < g.run.segments.size(); ++k) {
    if (c.sample != 0 && k >= c.sample && k + 1 != g.run.segments.size()) continue;
    SCOPED_TRACE("segment " + std::to_string(k));
    const PreflightSegment& segment = g.run.segments[k].segment;
    Result<WitnessGenerator> gen = Rv32imProver().preflight_with(segment, test_random_words());
    ASSERT_TRUE(gen.ok()) << gen.error().to_string();
    const CycleByCycle r = run_cycle_by_cycle(*gen);
    for (const auto& [major, cols] : unset_arm_columns(*gen, r)) unset[major].insert(cols.begin(), cols.end());
    expect_extraction_of_written_rows(*gen, r);
    expect_modes_agree(segment, r);
  }
}

inline void expect_unwritten_as_listed(const std::map<int, std::set<uint16_t>>& unset) {
  for (const auto& [major, cols] : unset) {
    const Unwritten* listed = nullptr;
    for (const Unwritten& u : unwritten_table())
      if (u.major == major) listed = &u;
    if (listed == nullptr) {
      std::string seen;
      for (uint16_t c : cols) seen += " " + std::to_string(c);
      ADD_FAILURE() << kArmNames[major] << " is not in the list of unwritten columns; it leaves" << seen;
      continue;
    }
    for (uint16_t c : cols)
      EXPECT_TRUE(listed->columns.contains(c)) << kArmNames[major] << " leaves column " << c << " unwritten";
  }
}

}  // namespace ornix::rv32im::testing
