// Witness generation's frame over stand-in row steps: the hooks, the order of phases, the
// sorted shares each row reads back, and failures.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "circuit-recursion/builder/program_builder.h"
#include "circuit-recursion/witgen/machine_context.h"

namespace ornix::recursion {
namespace {

struct Fixture {
  RecursionPreflight pf{WordQueue(std::vector<uint32_t>{11, 22, 33})};
  RecursionTrace trace;
  size_t steps = 16;
  std::vector<Fp> data = std::vector<Fp>(128 * 16, Fp::invalid());

  Fixture() {
    ProgramBuilder b;
    b.read_header(3, IopLayout::kOneWord);
    b.read_body(true);
    b.read_body(true);
    b.read_body(true);
    b.konst(Fp(5));
    RecursionProgram p = b.finish(kZeroCell, kZeroCell).value();
    EXPECT_TRUE(pf.run(p.code).ok());
    trace = RecursionTrace{pf.wom().data(), pf.mutable_records().data(), pf.iop_values().data(),
                           static_cast<uint32_t>(pf.wom().size()), static_cast<uint32_t>(pf.records().size()),
                           static_cast<uint32_t>(pf.iop_values().size())};
  }
  WitnessBuffers buffers() { return WitnessBuffers{nullptr, data.data(), nullptr}; }
};

TEST(MachineContextTest, HooksAndPhases) {
  for (uint32_t mode : {0u, 1u, 2u}) {
    SCOPED_TRACE(mode);
    Fixture f;
    std::vector<FpExt> iop_seen;
    // Each row records one access per input value it reads and one of address 3 - row % 3.
    auto exec = [&](MachineContext& ctx, size_t row) {
      const uint32_t next = row + 1 < ctx.trace().row_count ? ctx.trace().rows[row + 1].iop_cursor
                                                            : ctx.trace().iop_count;
      for (uint32_t i = ctx.trace().rows[row].iop_cursor; i < next; ++i) {
        const FpExt v = ctx.read_iop(row);
        if (mode == 1) iop_seen.push_back(v);
        ctx.plonk_write_wom(row, {Fp(10 + i), v[0], v[1], v[2], v[3]});
      }
      const Fp a(3 - static_cast<uint32_t>(row % 3));
      const FpExt m = ctx.wom_read(a);
      ctx.plonk_write_wom(row, {a, m[0], m[1], m[2], m[3]});
    };
    std::vector<std::array<Fp, 5>> sorted_seen(f.trace.row_count * 4);
    std::vector<size_t> share(f.trace.row_count);
    auto verify = [&](MachineContext& ctx, size_t row) {
      share[row] = ctx.wom_rows().counters()[row];
      // The predecessor of row r's share sits in data columns 0 to 4 of row r - 1.
      const std::array<Fp, 5> first = ctx.wom_read_back(row);
      if (row > 0) {
        const Fp* d = ctx.buffers().data;
        EXPECT_LE(d[row - 1].as_u32(), first[0].as_u32()) << row;
      }
      sorted_seen[row] = first;
    };
    ASSERT_TRUE(recursion_witgen(mode, f.buffers(), f.trace, f.steps, exec, verify).ok());
    if (mode == 1) {
      ASSERT_EQ(iop_seen.size(), 3u);
      for (size_t i = 0; i < 3; ++i) EXPECT_EQ(iop_seen[i], FpExt(Fp(11 * uint32_t(i + 1))));
    }
    // Addresses read back never decrease over the rows: each share is a run of the sort.
    for (size_t r = 1; r < f.trace.row_count; ++r) EXPECT_LE(sorted_seen[r - 1][0].as_u32(), sorted_seen[r][0].as_u32());
    EXPECT_EQ(share[0], 0u);
  }
}

TEST(MachineContextTest, FailuresAndOtherModes) {
  {
    Fixture f;
    bool verified = false;
    Status s = recursion_witgen(
        0, f.buffers(), f.trace, f.steps, [](MachineContext&, size_t row) {
          if (row == 2) throw std::runtime_error("TODO");
        },
        [&](MachineContext&, size_t) { verified = true; });
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "TODO");
    EXPECT_FALSE(verified);  // later phases do not run
  }
  {
    // Another mode executes and verifies no row, but the injection still runs: with nothing
    // written every predecessor is zero.
    Fixture f;
    size_t calls = 0;
    ASSERT_TRUE(recursion_witgen(5, f.buffers(), f.trace, f.steps, [&](MachineContext&, size_t) { ++calls; },
                                 [&](MachineContext&, size_t) { ++calls; })
                    .ok());
    EXPECT_EQ(calls, 0u);
    for (size_t r = 0; r + 1 < f.trace.row_count; ++r)
      for (size_t c = 0; c < 5; ++c) EXPECT_EQ(f.data[c * f.steps + r], Fp()) << r;
    EXPECT_EQ(f.data[f.trace.row_count - 1], Fp::invalid());
  }
}

TEST(MachineContextTest, ReadsPastWhatThePreflightRecordedFail) {
  // The fixture's preflight wrote addresses 0 to 8 and read three input values, the last
  // in row 3; one row reads past either, in every mode.
  struct Case {
    const char* what;
    size_t row;
    bool input;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"memory", 4, false, "read of unwritten memory at address 9, beyond the 9 cells the preflight wrote"},
      {"input", 5, true, "read of input value 3, beyond the 3 values the preflight read"},
  };
  for (const Case& c : cases)
    for (uint32_t mode : {0u, 1u, 2u}) {
      SCOPED_TRACE(std::string(c.what) + " in mode " + std::to_string(mode));
      Fixture f;
      bool verified = false;
      Status s = recursion_witgen(
          mode, f.buffers(), f.trace, f.steps,
          [&](MachineContext& ctx, size_t row) {
            if (row != c.row) return;
            if (c.input) (void)ctx.read_iop(row);
            else (void)ctx.wom_read(Fp(ctx.trace().wom_size));
          },
          [&](MachineContext&, size_t) { verified = true; });
      ASSERT_FALSE(s.ok());
      EXPECT_EQ(s.error().message(), c.want);
      EXPECT_FALSE(verified);
    }
}

}  // namespace
}  // namespace ornix::recursion
