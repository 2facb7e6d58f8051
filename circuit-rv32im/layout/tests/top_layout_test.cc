// The Top layout as built: every pin, the structural checks, and the emitted tables.
#include "circuit-rv32im/layout/top_layout.h"

#include <gtest/gtest.h>

#include <set>

#include "circuit-rv32im/layout/builder/accum_layout.h"
#include "circuit-rv32im/layout/builder/checks.h"
#include "circuit-rv32im/layout/builder/pins.h"
#include "circuit-rv32im/layout/builder/top_layout.h"
#include "circuit-rv32im/layout/debug_map.h"

namespace ornix::rv32im::layout {
namespace {

namespace cpu = ornix::circuit::rv32im_v2::cpu;

const Layout& top() {
  static const Layout layout = [] {
    auto l = build_top_layout();
    if (!l.ok()) ADD_FAILURE() << l.error().to_string();
    return l.ok() ? std::move(l).value() : Layout{};
  }();
  return layout;
}

TEST(TopLayout, BuildsWithEveryPin) {
  ASSERT_EQ(top().entries.size(), 13411u);
  EXPECT_TRUE(check_pins(top(), top_pins()).empty());
}

TEST(TopLayout, ThePinCheckerCatchesAWrongStatement) {
  // One wrong statement of each kind must fail and name its source.
  PinTable wrong;
  wrong.columns.push_back({"wrong column", "Mem0/next pc", 0, {127, 128, 129, 130, 131, 133}});
  wrong.columns.push_back({"past the end", "Mem0/next pc", 4, {131, 132, 133}});
  wrong.spans.push_back({"wrong start", "Mem1", "", 2801, 0});
  wrong.spans.push_back({"wrong size", "Mem0/write rd", "Mem0", 152, 14});
  wrong.covers.push_back({"wrong cover", "Mem0/load input", 41, 112});
  wrong.zero_fills.push_back({"wrong order", "Mem0/minor/LH", {29, 33, 31}});
  wrong.columns.push_back({"unknown path", "Mem0/no such part", 0, {29}});
  const auto failures = check_pins(top(), wrong);
  ASSERT_EQ(failures.size(), 7u);
  const char* sources[] = {"wrong column", "past the end", "wrong start", "wrong size",
                           "wrong cover", "wrong order", "unknown path"};
  std::set<std::string> seen;
  for (const auto& f : failures) seen.insert(f.substr(0, f.find(':')));
  for (const char* s : sources) EXPECT_TRUE(seen.count(s)) << s;
}

TEST(TopLayout, StructuralChecksHold) {
  EXPECT_TRUE(check_column_ranges(top()).empty());
  EXPECT_TRUE(check_coverage(top()).empty());
  EXPECT_TRUE(check_overlaps(top()).empty());
}

TEST(TopLayout, TheCoverageCheckCatchesAnUnusedColumn) {
  Layout l = top();
  for (Entry& e : l.entries)
    if (e.column == 210) e.column = 209;
  EXPECT_EQ(check_coverage(l), std::vector<std::string>{"column 210 is used by no entry"});
}

TEST(TopLayout, ArmsFollowEachOther) {
  uint32_t next = 45;
  for (const std::string& arm : arm_names()) {
    const Span s = top().spans.at(arm);
    EXPECT_EQ(s.first, next) << arm;
    next = s.first + s.count;
  }
  EXPECT_EQ(next, cpu::kTopLayoutEntries);
}

TEST(TopLayout, TheOverlapCheckCatchesSharedColumns) {
  // Two registers of one arm on one column, outside any mux: a fault the check must report.
  Layout l = top();
  const Span mem0 = l.spans.at("Mem0");
  l.entries[mem0.first + 167].column = l.entries[mem0.first + 168].column;  // next pc low count/value
  EXPECT_FALSE(check_overlaps(l).empty());
  // A register of the output step on the second column of its extension register.
  Layout x = top();
  const Span write = x.spans.at("Poseidon0/minor/output/PoseidonDoOut/branch/write/PoseidonDoOutStep");
  for (uint32_t e = write.first; e < write.first + write.count; ++e)
    if (x.entries[e].column == 204) x.entries[e].column = 207;
  EXPECT_FALSE(check_overlaps(x).empty());
  // A private register moved onto a column of the state record that its step writes.
  Layout y = top();
  y.entries[y.spans.at("Poseidon0/minor/entry/PoseidonEntry/pcZero").first].column = 40;
  EXPECT_FALSE(check_overlaps(y).empty());
  // A column moved out of the arm range.
  Layout r = top();
  r.entries[mem0.first].column = 28;
  EXPECT_FALSE(check_column_ranges(r).empty());
}

TEST(TopLayout, EmittedTablesMatchAFreshBuild) {
  const std::vector<uint16_t> cols = entry_columns(top());
  ASSERT_EQ(cols.size(), cpu::kTopLayoutEntries);
  for (uint32_t e = 0; e < cpu::kTopLayoutEntries; ++e) ASSERT_EQ(cpu::kTopLayout[e], cols[e]) << e;
  const std::vector<uint16_t> accum = accum_layout();
  ASSERT_EQ(accum.size(), cpu::kLayoutAccumLayoutEntries);
  for (uint32_t e = 0; e < cpu::kLayoutAccumLayoutEntries; ++e) EXPECT_EQ(cpu::kLayoutAccumLayout[e], accum[e]);
  EXPECT_EQ(cpu::kMem0LayoutFirst, 2627u);
  EXPECT_EQ(cpu::kBigInt0LayoutEntries, 1549u);
  const uint32_t arms[][2] = {{cpu::kECall0LayoutFirst, cpu::kECall0LayoutEntries},
                              {cpu::kPoseidon0LayoutFirst, cpu::kPoseidon0LayoutEntries},
                              {cpu::kPoseidon1LayoutFirst, cpu::kPoseidon1LayoutEntries},
                              {cpu::kSha0LayoutFirst, cpu::kSha0LayoutEntries}};
  const uint32_t stated[][2] = {{5018, 670}, {5688, 3822}, {9510, 468}, {9978, 1884}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(arms[i][0], stated[i][0]);
    EXPECT_EQ(arms[i][1], stated[i][1]);
  }
  // Only padding names no column.
  for (uint32_t e = 0; e < cpu::kTopLayoutEntries; ++e)
    if (cpu::kTopLayout[e] == cpu::kUndescribedColumn) {
      ASSERT_EQ(top().entries[e].role, EntryRole::Pad) << cpu::top_layout_entry_path(e);
    }
}

TEST(TopLayout, AccumulationLayout) {
  const std::vector<uint16_t> a = accum_layout();
  ASSERT_EQ(a.size(), 55u);
  // The op one-hot, op 3's product register, and the twenty slots ending at the row total.
  for (uint16_t k = 0; k < 7; ++k) EXPECT_EQ(a[k], 12 + k);
  EXPECT_EQ(a[25], 19);
  for (uint16_t s = 1; s <= 20; ++s) EXPECT_EQ(a[34 + s], 19 + 4 * s);
  for (uint32_t e = 7; e < 35; ++e)
    if (e != 25) { EXPECT_EQ(a[e], std::vector<uint16_t>({0, 4, 8})[(e - 7 - (e > 25)) % 3]) << e; }
}

TEST(TopLayout, DebugMapNamesEntriesAndColumns) {
  EXPECT_EQ(cpu::top_layout_entry_path(0), "Top/cycle (previous row)");
  EXPECT_EQ(cpu::top_layout_entry_path(cpu::kMem0LayoutFirst + 19), "Mem0/load input/DecodeInst/Decoder/field15");
  EXPECT_EQ(cpu::top_layout_entry_path(cpu::kTopLayoutEntries), "");
  // Column 112 of Mem0 is the sign bit of both signed loads.
  const auto paths = cpu::top_layout_column_paths(5, 112);
  EXPECT_EQ(paths, (std::vector<std::string_view>{"Mem0/minor/LB/sign", "Mem0/minor/LH/sign"}));
  EXPECT_TRUE(cpu::top_layout_column_paths(13, 29).empty());
}

}  // namespace
}  // namespace ornix::rv32im::layout
