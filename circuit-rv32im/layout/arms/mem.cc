// The load and store arms. Their minors share four lookup pairs: three u8 and one u16 in the
// load arm, four u8 in the store arm.
#include "circuit-rv32im/layout/arms/arms.h"
#include "circuit-rv32im/layout/arms/components.h"

namespace ornix::rv32im::layout {

Node mem0_arm() {
  std::vector<ArgKind> shared = concat({slots(ArgKind::U8, 3), slots(ArgKind::U16, 1)});
  Node minors = mux("minor", shared,
                    {group("LB", {split_word("SplitWord"), reg("sign"), u8("low7")}),
                     group("LH", {reg("sign"), u16("low15")}),
                     group("LW", {}),
                     group("LBU", {split_word("SplitWord")}),
                     group("LHU", {}),
                     illegal("illegal5"), illegal("illegal6"), illegal("illegal7")});
  return group("Mem0", {do_cycle_table("cycle table"), mem_load_input("load input"), std::move(minors),
                        write_rd("write rd"), normalize_u32("next pc")});
}

Node mem1_arm() {
  Node minors = mux("minor", slots(ArgKind::U8, 4),
                    {group("SB", {split_word("old half"), split_word("new byte")}),
                     group("SH", {}),
                     group("SW", {}),
                     illegal("illegal3"), illegal("illegal4"), illegal("illegal5"), illegal("illegal6"),
                     illegal("illegal7")});
  return group("Mem1", {do_cycle_table("cycle table"), mem_store_input("store input"), std::move(minors),
                        memory_read("memory write"), normalize_u32("next pc")});
}

}  // namespace ornix::rv32im::layout
