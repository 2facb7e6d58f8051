// The three Misc arms: the write-back first, then the cycle table, the instruction input and
// the minor mux, whose arms share five u16 lookup slots.
#include "circuit-rv32im/layout/arms/arms.h"
#include "circuit-rv32im/layout/arms/components.h"

namespace ornix::rv32im::layout {

namespace {

// Builds a Misc arm. When the builder reaches this group with no enclosing region, it places the
// minor mux's five shared u16 slots ahead of the write-back columns. Each minor then binds the
// slots its lookups need.
Node misc_arm(std::string name, std::vector<Node> minors) {
  return group(std::move(name), {normalize_and_write_rd("write back"), do_cycle_table("cycle table"),
                                 instruction_input("input"),
                                 mux("minor", slots(ArgKind::U16, 5), std::move(minors))});
}

// Has no members, so each of its five shared u16 slots is left unused and receives zero fill.
Node inline_arm(std::string name) { return group(std::move(name), {}); }
// Wraps one comparison or bitwise component, whose lookups bind to the shared slots.
Node with(std::string name, Node component) { return group(std::move(name), {std::move(component)}); }

}  // namespace

Node misc0_arm() {
  // A minor's position in this list is its arm index within the mux, so ADD is arm 0 and ADDI is
  // arm 7.
  return misc_arm("Misc0", {inline_arm("ADD"), inline_arm("SUB"), with("XOR", bitwise("BitwiseXor")),
                            with("OR", bitwise("BitwiseOr")), with("AND", bitwise("BitwiseAnd")),
                            with("SLT", signed_less_than_u32("SignedLessThanU32")),
                            with("SLTU", less_than_u32("LessThanU32")), inline_arm("ADDI")});
}

Node misc1_arm() {
  return misc_arm("Misc1", {with("XORI", bitwise("BitwiseXor")), with("ORI", bitwise("BitwiseOr")),
                            with("ANDI", bitwise("BitwiseAnd")),
                            with("SLTI", signed_less_than_u32("SignedLessThanU32")),
                            with("SLTIU", less_than_u32("LessThanU32")), with("BEQ", equal_u32("EqualU32")),
                            with("BNE", equal_u32("EqualU32")),
                            with("BLT", signed_less_than_u32("SignedLessThanU32"))});
}

Node misc2_arm() {
  // BGE reuses the signed comparison, and BGEU reuses the unsigned one.
  return misc_arm("Misc2", {with("BGE", signed_less_than_u32("SignedLessThanU32")),
                            with("BLTU", less_than_u32("LessThanU32")), with("BGEU", less_than_u32("LessThanU32")),
                            inline_arm("JAL"), inline_arm("JALR"), inline_arm("LUI"), inline_arm("AUIPC"),
                            inline_arm("ECALL")});
}

}  // namespace ornix::rv32im::layout
