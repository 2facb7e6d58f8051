// The multiply and divide arms: the cycle table, the instruction input, a minor mux whose arms
// share u16 and then u8 lookup slots, the write-back of rd and the next pc.
#include "circuit-rv32im/layout/arms/arms.h"
#include "circuit-rv32im/layout/arms/components.h"

namespace ornix::rv32im::layout {

namespace {

Node with(std::string name, std::vector<Node> members) { return group(std::move(name), std::move(members)); }

Node alu_arm(std::string name, uint32_t u16_slots, std::vector<Node> minors) {
  return group(std::move(name),
               {do_cycle_table("cycle table"), instruction_input("input"),
                mux("minor", concat({slots(ArgKind::U16, u16_slots), slots(ArgKind::U8, 13)}), std::move(minors)),
                write_rd("write rd"), normalize_u32("next pc")});
}

}  // namespace

Node mul0_arm() {
  auto shift = [](const char* name) { return with(name, {dyn_po2("DynPo2"), multiply_accumulate("MultiplyU32")}); };
  auto mul = [](const char* name) { return with(name, {multiply_accumulate("MultiplyU32")}); };
  return alu_arm("Mul0", 6,
                 {shift("SLL"), shift("SLLI"), mul("MUL"), mul("MULH"), mul("MULHSU"), mul("MULHU"),
                  illegal("illegal6"), illegal("illegal7")});
}

Node div0_arm() {
  auto logical = [](const char* name) { return with(name, {dyn_po2("DynPo2"), do_div("DoDiv")}); };
  auto arithmetic = [](const char* name) {
    return with(name, {dyn_po2("DynPo2"), top_bit("TopBit"), do_div("DoDiv")});
  };
  auto divide = [](const char* name) { return with(name, {do_div("DoDiv")}); };
  return alu_arm("Div0", 16,
                 {logical("SRL"), arithmetic("SRA"), logical("SRLI"), arithmetic("SRAI"), divide("DIV"),
                  divide("DIVU"), divide("REM"), divide("REMU")});
}

}  // namespace ornix::rv32im::layout
