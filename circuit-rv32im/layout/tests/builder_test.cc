// The allocation rule on small descriptions: hoisting, overlay, argument binding, zero fill,
// transaction column order, and the builder's errors.
#include "circuit-rv32im/layout/builder/builder.h"

#include <gtest/gtest.h>

namespace ornix::rv32im::layout {
namespace {

// The column of each entry in entry order, the form every rule case compares against.
std::vector<uint16_t> columns(const Layout& l) {
  std::vector<uint16_t> out;
  for (const Entry& e : l.entries) out.push_back(e.column);
  return out;
}

// One allocation case: a description, and the columns its entries must get when allocation starts
// at column 10.
struct RuleCase {
  const char* what;
  Node root;
  std::vector<uint16_t> columns;
};

// Traces for the cases: a takes 10, e takes 11 to 14 but names only 11, b takes 15. A transaction
// allocates its address (12) before its count (13), and its second entry reuses 12. In the
// hoisting case, m's table takes 10 and 11 first, so a gets 12; b gets 15 because y's q and r
// reach 14.
TEST(LayoutBuilder, AllocationRule) {
  const RuleCase cases[] = {
      {"registers take columns in declaration order, an extension register four",
       group("c", {reg("a"), ext("e"), reg("b")}), {10, 11, 15}},
      {"a private lookup is count then value; a private transaction puts its address first",
       group("c", {u16("x"), txn("t"), cycle_arg("o")}),
       {10, 11, 13, 12, 14, 15, 16, 17, 12, 18, 19, 20, 21, 22}},
      {"a mux's shared region is hoisted to the start of its component; arms overlay",
       group("c", {reg("a"), mux("m", slots(ArgKind::U8, 1), {group("x", {reg("p"), u8("l")}),
                                                             group("y", {reg("q"), reg("r")})}),
                   reg("b")}),
       // a, table(10,11), x: p, l, y: q, r, zero fill of slot 1, b after the widest arm
       {12, 10, 11, 13, 10, 11, 13, 14, 10, 11, 15}},
      {"a shared transaction slot keeps its count first",
       group("c", {mux("m", slots(ArgKind::Txn, 1), {group("x", {txn("t")})})}),
       {10, 11, 12, 13, 14, 15, 11, 16, 17, 18, 10, 11, 12, 13, 14, 15, 11, 16, 17, 18}},
      {"arguments bind to free slots of their kind in order; unused slots are appended in region order",
       group("c", {mux("m", {ArgKind::U8, ArgKind::Mem, ArgKind::U16, ArgKind::U8},
                       {group("x", {u8("a"), u16("b")})})}),
       {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,  // table
        10, 11, 17, 18,                                // bound: first U8, the U16
        12, 13, 14, 15, 16, 19, 20}},                  // zero fill: the Mem, then the second U8
      {"the arms of an inner mux without a region each bind from the same free slots",
       group("c", {mux("m", slots(ArgKind::U8, 2),
                       {group("x", {mux("n", {}, {group("p", {u8("a")}), group("q", {u8("b"), u8("b2")})})})})}),
       {10, 11, 12, 13, 10, 11, 10, 11, 12, 13}},
      {"an inner region takes slots of the enclosing one and can list its table last",
       group("c", {mux("m", slots(ArgKind::Cycle, 2),
                       {group("x", {mux_table_last("n", slots(ArgKind::Cycle, 1),
                                                   {group("p", {cycle_arg("a")}), group("q", {})}),
                                    reg("r")})})}),
       // table of m; p's entry; q's zero fill; r; n's table; x's zero fill of m's second slot
       {10, 11, 12, 13, 10, 11, 10, 11, 14, 10, 11, 12, 13}},
      {"zero fill follows the region's order, whatever the kinds",
       group("c", {mux("m", {ArgKind::U16, ArgKind::Txn}, {group("x", {})})}),
       {10, 11, 12, 13, 14, 15, 16, 17, 13, 18, 19, 20, 10, 11, 12, 13, 14, 15, 16, 17, 13, 18, 19, 20}},
      {"a result record is hoisted ahead of the region; a table can be placed apart from its mux",
       [] {
         // Setting m's record moves m's last two entries (columns 12 and 13) ahead of its region,
         // so a and b are allocated after them (14 and 15). Meanwhile m's table entries, placed
         // where table_of sits, name the same 12 and 13.
         Node m = mux("m", slots(ArgKind::U8, 1), {group("x", {u8("l")})});
         m.record = 2;
         return group("c", {reg("a"), table_of("m"), reg("b"), std::move(m)});
       }(),
       {14, 12, 13, 15, 12, 13}},
      {"fixed entries keep their column and leave the cursor",
       group("c", {fixed("f", 3), reg("a")}), {3, 10}},
      {"a u16 slot on a transaction takes its value from the transaction's new halves",
       group("c", {mux("m", {ArgKind::Txn, ArgKind::U16OnLow, ArgKind::U16OnHigh, ArgKind::U16},
                       {group("x", {txn("t"), u16("a"), u16("b")})})}),
       {10, 11, 12, 13, 14, 15, 11, 16, 17, 18, 19, 17, 20, 18, 21, 22,  // table
        10, 11, 12, 13, 14, 15, 11, 16, 17, 18, 19, 17, 20, 18,          // the arm binds in order
        21, 22}},                                                         // zero fill of the plain u16
      {"zero counts take the count cells alone of the free slots of their kind",
       group("c", {mux("m", slots(ArgKind::U8, 3), {group("x", {u8("a"), zero_counts("z", ArgKind::U8)})})}),
       {10, 11, 12, 13, 14, 15, 10, 11, 12, 14}},
      {"an unlisted inner region binds enclosing slots without a table of its own",
       group("c", {mux("m", slots(ArgKind::Cycle, 2),
                       {group("x", {mux_unlisted("n", slots(ArgKind::Cycle, 1),
                                                 {group("p", {cycle_arg("a")}), group("q", {})})})})}),
       {10, 11, 12, 13, 10, 11, 10, 11, 12, 13}},
  };
  for (const RuleCase& c : cases) {
    // Base column 10 keeps the expected columns small; every case must build before its columns
    // are compared.
    auto l = build_layout(c.root, 10);
    ASSERT_TRUE(l.ok()) << c.what << ": " << l.error().to_string();
    EXPECT_EQ(columns(l.value()), c.columns) << c.what;
  }
}

// Entries: a is 0 and m's two-slot table is 1 to 4. Arm x starts at 5 with its lookup (5, 6) and
// one zero-filled slot (7, 8). Arm y starts at 9 with only zero fill, so entry 9's path ends in
// "zero fill".
TEST(LayoutBuilder, SpansIncludeTheZeroFillOfAnArm) {
  auto l = build_layout(group("c", {reg("a"), mux("m", slots(ArgKind::U8, 2), {group("x", {u8("b")}),
                                                                               group("y", {})})}),
                        29);
  ASSERT_TRUE(l.ok());
  const auto& s = l.value().spans;
  EXPECT_EQ(s.at("c/m").first, 1u);
  EXPECT_EQ(s.at("c/m/x").first, 5u);
  EXPECT_EQ(s.at("c/m/x").count, 4u);  // its lookup and one zero-filled slot
  EXPECT_EQ(s.at("c/m/y").count, 4u);  // two zero-filled slots
  EXPECT_EQ(l.value().paths[l.value().entries[9].path], "c/m/y/zero fill");
}

TEST(LayoutBuilder, Errors) {
  struct Case {
    const char* what;
    Node root;
    const char* message_part;
  };
  // Each case must fail, and its message must contain the given text; the third checks that the
  // failing argument's path is named.
  const Case cases[] = {
      {"a component whose entries differ from its shape", group("c", {reg("a")}, 2), "its shape says 2"},
      {"an argument with no free slot of its kind",
       group("c", {mux("m", slots(ArgKind::U8, 1), {group("x", {u16("b")})})}), "no free shared argument slot"},
      {"a second argument when the only slot is taken",
       group("c", {mux("m", slots(ArgKind::U8, 1), {group("x", {u8("a"), u8("b")})})}), "c/m/x/b"},
      {"two components on one path", group("c", {group("x", {}), group("x", {})}), "share the path c/x"},
      {"a u16 slot on a transaction its region lacks",
       group("c", {mux("m", {ArgKind::U16OnLow}, {group("x", {})})}), "a u16 slot on a transaction the region lacks"},
      {"zero counts outside a shared region", group("c", {zero_counts("z", ArgKind::U8)}), "outside a shared region"},
  };
  for (const Case& c : cases) {
    auto l = build_layout(c.root, 29);
    ASSERT_FALSE(l.ok()) << c.what;
    EXPECT_NE(l.error().to_string().find(c.message_part), std::string::npos)
        << c.what << ": " << l.error().to_string();
  }
}

// Entries are exclusive only when they lie in different arms of the same mux; a sits in x above
// the inner mux n, so it shares rows with b.
TEST(LayoutBuilder, EntriesOfDifferentArmsAreExclusive) {
  auto l = build_layout(group("c", {mux("m", {}, {group("x", {reg("a"), mux("n", {}, {group("p", {reg("b")}),
                                                                                       group("q", {reg("c")})})}),
                                                  group("y", {reg("d")})})}),
                        29);
  ASSERT_TRUE(l.ok());
  const auto& e = l.value().entries;  // a, b, c, d
  EXPECT_FALSE(exclusive(e[0], e[1]));  // a and b can be live in one row
  EXPECT_TRUE(exclusive(e[1], e[2]));   // p and q cannot
  EXPECT_TRUE(exclusive(e[0], e[3]));   // x and y cannot
  EXPECT_TRUE(exclusive(e[2], e[3]));
}

}  // namespace
}  // namespace ornix::rv32im::layout
