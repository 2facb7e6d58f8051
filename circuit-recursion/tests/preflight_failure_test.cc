// The preflight's failures: error values with their texts, and the broken program
// invariants that stop the process.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "circuit-recursion/builder/program_builder.h"
#include "circuit-recursion/preflight/recursion_preflight.h"
#include "circuit-recursion/tests/test_programs.h"

namespace ornix::recursion {
namespace {

using Row = std::array<Fp, kCodeSize>;

// Only the first payload slot is set; the other slots stay zero and still write at the addresses
// after `write_addr`, as the unused-slot case below shows.
Row micro_row(uint32_t write_addr, std::array<uint32_t, 4> slot0) {
  Row r{};
  r[kWriteAddr] = Fp(write_addr);
  r[kSelMicro] = Fp::one();
  for (size_t i = 0; i < 4; ++i) r[kPayload + i] = Fp(slot0[i]);
  return r;
}

// Steps the rows one at a time with the row index as cycle, without `run`, so no rows are added
// around them. `ORNIX_TRY` returns the first failing row's error, and the input words go in
// through the `WordQueue`.
Status run_rows(const std::vector<Row>& rows, std::vector<uint32_t> input = {}) {
  RecursionPreflight pf{WordQueue(input)};
  for (size_t i = 0; i < rows.size(); ++i) ORNIX_TRY(pf.step(i, rows[i]));
  return {};
}

// The "<ok>" text lets a row set that unexpectedly succeeds fail the comparison with a readable
// value.
std::string error_of(const Status& s) { return s.ok() ? "<ok>" : s.error().to_string(); }

TEST(PreflightFailureTest, ErrorTexts) {
  const uint32_t kConst = 0, kEq = 5, kReadHeader = 6;
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::vector<uint32_t> input;
    std::string want;
  };
  // Each case's rows write every value they use before reading it. In the EQ case the CONST rows
  // write 1 at address 1 and 2 at address 4, and the EQ row compares those two addresses.
  const std::vector<Case> cases = {
      {"EQ of 1 and 2",
       {micro_row(1, {kConst, 1, 0, 0}), micro_row(4, {kConst, 2, 0, 0}), micro_row(7, {kEq, 1, 4, 0})},
       {},
       "Equality check failed: Expecting [0x00000001, 0x00000000, 0x00000000, 0x00000000] == [0x00000002, "
       "0x00000000, 0x00000000, 0x00000000]"},
      {"a second different write",
       {micro_row(10, {kConst, 5, 0, 0}), micro_row(10, {kConst, 6, 0, 0})},
       {},
       "WOM 10 overwritten with [0x00000006, 0x00000000, 0x00000000, 0x00000000] from [0x00000005, 0x00000000, "
       "0x00000000, 0x00000000]"},
      {"an unused slot over a written cell",
       {micro_row(11, {kConst, 5, 0, 0}), micro_row(10, {kConst, 5, 0, 0})},
       {},
       "WOM 11 overwritten with [0x00000000, 0x00000000, 0x00000000, 0x00000000] from [0x00000005, 0x00000000, "
       "0x00000000, 0x00000000]"},
      {"no selector", {Row{}}, {}, "Illegal recursion op"},
      {"an opcode above 10", {micro_row(1, {11, 0, 0, 0})}, {}, "Unknown opcode"},
      {"input that runs short", {micro_row(1, {kReadHeader, 3, 8, 0})}, {1, 2, 3, 4, 5}, "recursion input ran short: 12 words needed, 5 left"},
  };
  // The expected text must match `to_string()` of the error exactly.
  for (const Case& c : cases) EXPECT_EQ(error_of(run_rows(c.rows, c.input)), c.want) << c.what;
  // The same value written twice is no failure.
  EXPECT_TRUE(run_rows({micro_row(10, {kConst, 5, 0, 0}), micro_row(10, {kConst, 5, 0, 0})}).ok());
}

// Both operands are built values: 7 against 7 passes, 7 against 8 fails.
TEST(PreflightFailureTest, EqOfBuiltValuesFailsOnlyWhenTheyDiffer) {
  for (uint32_t other : {7u, 8u}) {
    ProgramBuilder b;
    // One cell serves as both arguments of `finish`.
    const Cell published = digest_cells(b, 1);
    b.eq(b.konst(Fp(7)), b.konst(Fp(other)));
    auto prog = b.finish(published, published);
    ASSERT_TRUE(prog.ok());
    RecursionPreflight pf{WordQueue()};
    Status s = pf.run(prog->code);
    EXPECT_EQ(s.ok(), other == 7) << other;
  }
}

// These failures end the process with exit code 101 instead of returning a Status; each
// `EXPECT_EXIT` runs its rows in a child process.
TEST(PreflightFailureDeathTest, BrokenProgramInvariantsStopTheProcess) {
  const uint32_t kAdd = 1, kReadHeader = 6, kReadBody = 7;
  // Reading an address no row has written yet.
  EXPECT_EXIT(run_rows({micro_row(1, {kAdd, 50, 0, 0})}), ::testing::ExitedWithCode(101), "beyond the 0 cells");
  // A header while the items of the last one are unread.
  Row two_headers = micro_row(1, {kReadHeader, 1, 2, 0});
  // The second payload slot holds the same header, so a second header is read while the first
  // one's items are still unread.
  for (size_t i = 0; i < 4; ++i) two_headers[kPayload + 4 + i] = Fp(std::array<uint32_t, 4>{kReadHeader, 1, 2, 0}[i]);
  EXPECT_EXIT(run_rows({two_headers}, {1, 2}), ::testing::ExitedWithCode(101),
              "assertion failed: self.cur_iop_body.is_empty\\(\\)");
  // A body with nothing announced.
  EXPECT_EXIT(run_rows({micro_row(1, {kReadBody, 0, 0, 0})}), ::testing::ExitedWithCode(101), "no item announced");
  // A Poseidon2 group above 2.
  Row load{};
  load[kSelPoseidon2Load] = Fp::one();
  // Setting these two group flags together gives the group 3 named in the expected message.
  load[kP2Group0 + 1] = Fp::one();
  load[kP2Group0 + 2] = Fp::one();
  // The micro row before the load writes address 1 first.
  EXPECT_EXIT(run_rows({micro_row(1, {0, 0, 0, 0}), load}), ::testing::ExitedWithCode(101), "group 3 is above 2");
}

}  // namespace
}  // namespace ornix::recursion
