// Crafted programs whose last row would make witness generation read memory the preflight
// never wrote or an input value it never read: the preflight refuses each with a text of its
// own, and witness generation run directly on what the preflight recorded for the rows
// before fails with a text of its own instead of reading past the recorded values. Rows whose
// operand would make witness generation run both forms of an operation are refused as well.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "circuit-recursion/kernels/kernel_entries.h"
#include "circuit-recursion/kernels/witness_exec.h"
#include "circuit-recursion/preflight/recursion_preflight.h"

namespace ornix::recursion {
namespace {

using Row = std::array<Fp, kCodeSize>;
using Slot = std::array<uint32_t, 4>;

constexpr uint32_t kConst = 0, kInv = 4, kReadHeader = 6, kReadBody = 7;

Row micro_row(uint32_t write_addr, std::vector<Slot> slots) {
  Row r{};
  r[kWriteAddr] = Fp(write_addr);
  r[kSelMicro] = Fp::one();
  for (size_t s = 0; s < slots.size(); ++s)
    for (size_t i = 0; i < 4; ++i) r[micro_slot_column(s) + i] = Fp(slots[s][i]);
  return r;
}

Row macro_row(std::vector<std::pair<size_t, uint32_t>> flags, uint32_t a, uint32_t b, uint32_t type = 0) {
  Row r{};
  r[kSelMacro] = Fp::one();
  for (auto [col, v] : flags) r[col] = Fp(v);
  r[kMacroOperandA] = Fp(a);
  r[kMacroOperandB] = Fp(b);
  r[kMacroOperandType] = Fp(type);
  return r;
}

std::string error_of(const Status& s) { return s.ok() ? "<ok>" : s.error().to_string(); }

// Witness generation of every row, in parallel, over the memory, input values and records
// of the rows the preflight accepted; a row it refused reads from where the input ended and
// starts a run of its own.
Status witness_generation(const std::vector<Row>& rows, const RecursionPreflight& pf) {
  const size_t steps = 16;
  std::vector<Fp> code(kCodeSize * steps, Fp()), data(kDataColumns * steps, Fp::invalid());
  std::vector<Fp> out(kGlobalCount, Fp::invalid());
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < kCodeSize; ++c) code[c * steps + r] = rows[r][c];
  // Copies hold exactly what was recorded: a read past them is a read past their allocation.
  std::vector<FpExt> wom = pf.wom(), iop = pf.iop_values();
  std::vector<RowRecord> records = pf.records();
  records.resize(rows.size(), RowRecord{static_cast<uint32_t>(iop.size()), 1});
  RecursionTrace trace{wom.data(), records.data(), iop.data(), static_cast<uint32_t>(wom.size()),
                       static_cast<uint32_t>(records.size()), static_cast<uint32_t>(iop.size())};
  return recursion_cpu_witgen(0, WitnessBuffers{code.data(), data.data(), out.data()}, trace, steps);
}

TEST(UnrecordedReadsTest, PreflightRefusesAndWitnessGenerationFails) {
  // CONST 0 at addresses 0 to 2; then one input item read into address 4.
  const Row zeros = micro_row(0, {});
  const Row one_input = micro_row(3, {{kReadHeader, 1, 2, 0}, {kReadBody, 0, 0, 1}});
  Row body_on_macro = micro_row(6, {{kReadBody, 0, 0, 1}});
  body_on_macro[kSelMacro] = Fp::one();
  Row body_selected_twice = micro_row(6, {{kReadBody, 0, 0, 1}});
  body_selected_twice[kSelMicro] = Fp(2);
  auto memory = [](uint32_t a) {
    return "read of unwritten memory at address " + std::to_string(a) + ", beyond the 3 cells the preflight wrote";
  };
  auto beyond = [](const char* op, uint32_t a) {
    return std::string(op) + " read of address " + std::to_string(a) + " beyond the 3 cells written so far";
  };
  const std::string input = "read of input value 1, beyond the 1 values the preflight read";
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::vector<uint32_t> input;
    std::string preflight, witgen;
  };
  const std::vector<Case> cases = {
      {"SET_GLOBAL of cells 0 to 3, one past the written",
       {zeros, macro_row({{kMacroSetGlobal, 1}}, 0, 0)}, {}, beyond("SET_GLOBAL", 3), memory(3)},
      {"SET_GLOBAL of cells none of which is written",
       {zeros, macro_row({{kMacroSetGlobal, 1}}, 4, 1)}, {}, beyond("SET_GLOBAL", 4), memory(4)},
      {"SHA_INIT of an E word never written",
       {zeros, macro_row({{kMacroShaInit, 1}}, 2, 6)}, {}, beyond("SHA_INIT", 6), memory(6)},
      {"SHA_INIT of an A word never written",
       {zeros, macro_row({{kMacroShaInit, 1}}, 5, 1)}, {}, beyond("SHA_INIT", 5), memory(5)},
      {"SHA_LOAD of a round constant never written",
       {zeros, macro_row({{kMacroShaLoad, 1}}, 1, 7, 1)}, {}, beyond("SHA_LOAD", 7), memory(7)},
      {"SHA_EXPAND of a round constant never written",
       {zeros, macro_row({{kMacroShaExpand, 1}}, 0, 8)}, {}, beyond("SHA_EXPAND", 8), memory(8)},
      {"SET_GLOBAL beside a NOP flag",
       {zeros, macro_row({{kMacroNop, 1}, {kMacroSetGlobal, 1}}, 0, 0)}, {}, "macro row selects 2 operations",
       memory(3)},
      {"a SET_GLOBAL flag of 2", {zeros, macro_row({{kMacroSetGlobal, 2}}, 0, 0)}, {}, "Illegal macro op", memory(3)},
      {"READ_IOP_BODY in a row that is also a macro row",
       {zeros, one_input, body_on_macro}, {5}, "recursion row selects 2 operations", input},
      {"READ_IOP_BODY in a row whose micro selector is 2",
       {zeros, one_input, body_selected_twice}, {5}, "Illegal recursion op", input},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecursionPreflight pf{WordQueue(c.input)};
    for (size_t r = 0; r + 1 < c.rows.size(); ++r) ASSERT_TRUE(pf.step(r, c.rows[r]).ok());
    EXPECT_EQ(error_of(pf.step(c.rows.size() - 1, c.rows.back())), c.preflight);
    EXPECT_EQ(error_of(witness_generation(c.rows, pf)), c.witgen);
  }
}

// INV's operand B and the type of BIT_OP_SHORTS and SHA_LOAD pick one of two forms: the
// preflight accepts 0 and 1 and refuses any other value, on which witness generation would
// run both forms and stop the process at the second, different write of a cell.
TEST(TwoFormOperandsDeathTest, PreflightRefusesWhatWitnessGenerationRunsTwice) {
  // 5, 3 and 1 at addresses 0 to 2.
  const Row values = micro_row(0, {{kConst, 5, 0, 0}, {kConst, 3, 0, 0}, {kConst, 1, 0, 0}});
  auto at_three = [](Row r) {
    r[kWriteAddr] = Fp(3);
    return r;
  };
  struct Case {
    const char* what;
    Row row;
    size_t operand;             // the code column of the operand
    std::string before, after;  // the refusal's text around the operand's value
    size_t rewritten;           // the data column the second form writes again
  };
  const std::vector<Case> cases = {
      // INV writes the inverse of 5 into the result's lane 0, IS_ZERO 0.
      {"INV of 5 in slot 1", micro_row(3, {{kConst, 0, 0, 0}, {kInv, 0, 0, 0}}), micro_slot_column(1) + 2,
       "INV operand B of ", " in row 1 slot 1 selects both INV and IS_ZERO", 31},
      // AND of 5 and 3 is 1, XOR 6.
      {"BIT_OP_SHORTS of 5 and 3", at_three(macro_row({{kMacroBitOpShorts, 1}}, 0, 1)), kMacroOperandType,
       "BIT_OP_SHORTS type of ", " in row 1 selects both AND and XOR", 22},
      // Bit 0 of the byte-reversed word: 1 from the Montgomery word of 1, 0 from the halves (1, 0).
      {"SHA_LOAD of 1", at_three(macro_row({{kMacroShaLoad, 1}}, 2, 1)), kMacroOperandType, "SHA_LOAD type of ",
       " in row 1 selects both the halves and the element form", 94},
  };
  for (const Case& c : cases)
    for (uint32_t v : {0u, 1u, 2u, Fp::kP - 1}) {
      SCOPED_TRACE(std::string(c.what) + ", operand " + std::to_string(v));
      Row row = c.row;
      row[c.operand] = Fp(v);
      RecursionPreflight pf{WordQueue()};
      ASSERT_TRUE(pf.step(0, values).ok());
      const Status s = pf.step(1, row);
      if (v <= 1) {
        EXPECT_EQ(error_of(s), "<ok>");
        continue;
      }
      EXPECT_EQ(error_of(s), c.before + std::to_string(v) + c.after);
      EXPECT_EXIT(witness_generation({values, row}, pf), ::testing::ExitedWithCode(101),
                  "reg == Fp::invalid\\(\\) \\|\\| reg == x" + std::to_string(kCodeSize + c.rewritten));
    }
}

}  // namespace
}  // namespace ornix::recursion
