// The Control0 arm: eight control sub-steps over one shared set of argument slots (eight
// memory transactions, then eight cycle, sixteen u16 and sixteen u8 lookups), the cycle table
// after them and the argument table last. Each sub-step spans the extent the arm states;
// where its component is shorter the rest is padding that no step touches.
#include "circuit-rv32im/layout/arms/arms.h"
#include "circuit-rv32im/layout/arms/components.h"

namespace ornix::rv32im::layout {

namespace {

// A sub-step padded to its extent in the arm.
Node sub_step(std::string name, std::vector<Node> members, uint32_t component_entries, uint32_t extent) {
  Node component = group("component", std::move(members), component_entries);
  std::vector<Node> parts = {std::move(component)};
  if (extent > component_entries) parts.push_back(pad("pad", extent - component_entries));
  return group(std::move(name), std::move(parts));
}

Node load_root_and_nonce() {
  return sub_step("LoadRootAndNonce", copies(group("pageIn", {txn("io")}), 8), 80, 80);
}

Node resume() {
  std::vector<Node> writes = copies(memory_read("write"), 8);
  Node branches = mux_table_last("branch", concat({slots(ArgKind::Txn, 8), slots(ArgKind::Cycle, 8)}),
                                 {group("pc zero", {memory_read("pc"), memory_read("mode")}),
                                  group("pc nonzero", std::move(writes))});
  return sub_step("Resume", {std::move(branches), is_zero("pcZero")}, 290, 290);
}

Node user_ecall() {
  return sub_step("UserECALL",
                  {reg("mode"), addr_decompose_bits("pc"), memory_read("instruction"), memory_read("dispatch"),
                   memory_read("save pc")},
                  45, 45);
}

Node mret() {
  return sub_step("MRET",
                  {reg("mode"), addr_decompose_bits("pc"), memory_read("instruction"), memory_read("saved pc"),
                   normalize_u32("next pc")},
                  39, 39);
}

Node suspend() {
  std::vector<Node> first = {reg("state"), memory_read("pc write"), memory_read("mode write")};
  for (Node& n : copies(group("unused io", {txn("io")}), 6)) first.push_back(std::move(n));
  for (Node& n : copies(group("unused order", {cycle_arg("order")}), 6)) first.push_back(std::move(n));
  Node cycles = mux("cycle", {},
                    {group("pc zero", copies(memory_read("output read"), 8)), group("pc nonzero", std::move(first))});
  return sub_step("Suspend", {std::move(cycles), is_zero("pcZero")}, 195, 291);
}

Node table() {
  // Each arm enters its own sixteen table values and writes zero counts on the other arm's
  // columns.
  std::vector<Node> wide, narrow;
  for (Node& n : copies(u16("value"), 16)) wide.push_back(std::move(n));
  wide.push_back(is_zero("last"));
  for (Node& n : copies(u8("other"), 16)) wide.push_back(std::move(n));
  for (Node& n : copies(u8("value"), 16)) narrow.push_back(std::move(n));
  narrow.push_back(is_zero("last"));
  for (Node& n : copies(u16("other"), 16)) narrow.push_back(std::move(n));
  Node arms = mux("table", {}, {group("16-bit", std::move(wide)), group("8-bit", std::move(narrow))});
  return sub_step("Table", {std::move(arms), reg("offset"), reg("selector")}, 134, 198);
}

Node store_root() { return sub_step("StoreRoot", copies(memory_read("update"), 8), 96, 96); }

Node done() {
  return sub_step("Done", {pad("unused", 2), cycle_arg("IsCycle"), alias("count again", 101)}, 5, 6);
}

}  // namespace

Node control0_arm() {
  const std::vector<ArgKind> shared = concat({slots(ArgKind::Txn, 8), slots(ArgKind::Cycle, 8),
                                              slots(ArgKind::U16, 16), slots(ArgKind::U8, 16)});
  Node minors = mux_table_last("minor", shared,
                               {load_root_and_nonce(), resume(), user_ecall(), mret(), suspend(), store_root(),
                                table(), done()});
  return group("Control0", {std::move(minors), do_cycle_table("cycle table")});
}

}  // namespace ornix::rv32im::layout
