/*
 * Builds the layout descriptions of the shared components, each as a named group of registers, u8
 * and u16 lookup cells, memory and cycle arguments or smaller components, with the entry count the
 * shapes table states for it. Larger components nest smaller ones: decode_inst holds a decoder, an
 * address decomposition and a memory read, and the instruction inputs hold decode_inst in turn.
 * The two state records instead pin their cells to fixed columns.
 */
#include "circuit-rv32im/layout/arms/components.h"

#include <utility>

#include "circuit-rv32im/layout/component_shapes.h"

namespace ornix::rv32im::layout {

namespace shapes = ornix::circuit::rv32im_v2::cpu::shapes;

Node is_zero(std::string name) { return group(std::move(name), {reg("isZero"), reg("inverse")}, shapes::kIsZero); }

Node normalize_u32(std::string name) {
  return group(std::move(name), {u16("low"), reg("lowCarry"), u16("high"), reg("highCarry")},
               shapes::kNormalizeU32);
}

Node addr_decompose(std::string name) {
  // Keeps the low two address bits in one register, low2; addr_decompose_bits below splits them
  // into bit0 and bit1 and is otherwise the same.
  return group(std::move(name), {reg("low2"), u16("range"), is_zero("highZero"), u16("wordLow")},
               shapes::kAddrDecompose);
}

Node addr_decompose_bits(std::string name) {
  return group(std::move(name),
               {reg("bit0"), reg("bit1"), u16("range"), is_zero("highZero"), u16("wordLow")},
               shapes::kAddrDecomposeBits);
}

Node split_word(std::string name) {
  return group(std::move(name), {u8("byte0"), u8("byte1")}, shapes::kSplitWord);
}

Node decoder(std::string name) { return group(std::move(name), regs("field", 16), shapes::kDecoder); }

Node get_sign_u32(std::string name) {
  return group(std::move(name), {reg("sign"), u16("rest")}, shapes::kGetSignU32);
}

Node less_than_u32(std::string name) {
  // Holds only a normalized difference and no separate result register, unlike
  // signed_less_than_u32 and equal_u32.
  return group(std::move(name), {normalize_u32("difference")}, shapes::kLessThanU32);
}

Node signed_less_than_u32(std::string name) {
  return group(std::move(name),
               {normalize_u32("difference"), get_sign_u32("signA"), get_sign_u32("signB"),
                get_sign_u32("signDifference"), reg("overflow"), reg("result")},
               shapes::kSignedLessThanU32);
}

Node equal_u32(std::string name) {
  return group(std::move(name), {is_zero("low"), is_zero("high"), reg("result")}, shapes::kEqualU32);
}

Node bitwise(std::string name) {
  // Each half's stated entry count is its number of bit registers, kBitwiseAndU16.
  Node low = group("low", regs("bit", shapes::kBitwiseAndU16), shapes::kBitwiseAndU16);
  Node high = group("high", regs("bit", shapes::kBitwiseAndU16), shapes::kBitwiseAndU16);
  return group(std::move(name), {std::move(low), std::move(high)}, shapes::kBitwise);
}

Node top_bit(std::string name) {
  return group(std::move(name), {reg("sign"), u16("rest")}, shapes::kTopBit);
}

Node fake_twit_bits(std::string name) {
  return group(std::move(name), {reg("bit0"), reg("bit1")}, shapes::kFakeTwitBits);
}

Node dyn_po2(std::string name) {
  // The five bit registers come first, then the u16 and the three registers, appended in the order
  // listed.
  std::vector<Node> m = regs("bit", 5);
  for (Node& n : std::vector<Node>{u16("high"), reg("partial"), reg("low"), reg("highHalf")})
    m.push_back(std::move(n));
  return group(std::move(name), std::move(m), shapes::kDynPo2);
}

Node expand_u32(std::string name) {
  return group(std::move(name),
               {u8("byte0"), u8("byte1"), u8("byte2"), u8("byte3"), u8("low7Twice"), reg("top")},
               shapes::kExpandU32);
}

Node split_total(std::string name) {
  return group(std::move(name), {u16("low"), u8("mid"), fake_twit_bits("top")}, shapes::kSplitTotal);
}

Node multiply_accumulate(std::string name) {
  // Two expanded operands, C split into its top register and a u16 rest, three split totals and a
  // u16 for the four limbs, then the overflow bits.
  return group(std::move(name),
               {expand_u32("a"), expand_u32("b"), reg("topC"), u16("restC"), split_total("limb0"),
                split_total("limb1"), split_total("limb2"), u16("limb3"), fake_twit_bits("overflow")},
               shapes::kMultiplyAccumulate);
}

Node do_div(std::string name) {
  // Nests a full multiply_accumulate for the product and keeps the remainder halves as u16 cells,
  // with less_than_u32 last.
  return group(std::move(name),
               {reg("quotientLow"), reg("quotientHigh"), u16("remainderLow"), u16("remainderHigh"),
                multiply_accumulate("product"), reg("highWordFlag"), reg("numeratorTop"),
                u16("numeratorRest"), normalize_u32("denominatorMagnitude"),
                normalize_u32("remainderMagnitude"), reg("denominatorZero"), reg("overflow"),
                less_than_u32("remainderBelow")},
               shapes::kDoDiv);
}

Node do_cycle_table(std::string name) {
  return group(std::move(name), {cycle_arg("even"), cycle_arg("odd")}, shapes::kDoCycleTable);
}

Node decompose_low2(std::string name) {
  // Uses the four-bit one_hot, so its layout also depends on kOneHot(4) from the shapes table.
  std::vector<Node> m = {u16("quarter"), reg("low2"), one_hot("low2Hot", 4), is_zero("quarterZero"), reg("isZero")};
  return group(std::move(name), std::move(m), shapes::kDecomposeLow2);
}

// Unlike the other components, the entry count is computed from n, so each distinct n gives its
// own extent.
Node one_hot(std::string name, uint32_t n) { return group(std::move(name), regs("bit", n), shapes::kOneHot(n)); }

Node memory_read(std::string name) {
  // One transaction, then its cycle argument named order; each register and memory access in these
  // components goes through this pair.
  return group(std::move(name), {txn("io"), cycle_arg("order")}, shapes::kMemoryRead);
}

Node decode_inst(std::string name) {
  return group(std::move(name), {decoder("Decoder"), addr_decompose("pc"), memory_read("fetch")},
               shapes::kDecodeInst);
}

Node read_reg(std::string name) {
  return group(std::move(name), {memory_read("read"), reg("address")}, shapes::kReadReg);
}

Node read_source_regs(std::string name) {
  // The memory arguments of both arms share one region: two transactions, then their two
  // order checks. With rs1 = rs2 the second read keeps only its counts (written as zero).
  Node same = group("same register", {read_reg("rs1"), memory_read("unused read")});
  Node two = group("two registers", {read_reg("rs1"), read_reg("rs2")});
  // sameFlag sits before the mux and the four half registers after it, so they keep one position
  // whichever arm is chosen.
  return group(std::move(name),
               {reg("sameFlag"),
                mux("arms", concat({slots(ArgKind::Txn, 2), slots(ArgKind::Cycle, 2)}),
                    {std::move(same), std::move(two)}),
                reg("rs1Low"), reg("rs1High"), reg("rs2Low"), reg("rs2High")},
               shapes::kReadSourceRegs);
}

Node instruction_input(std::string name) {
  return group(std::move(name), {decode_inst("DecodeInst"), read_source_regs("ReadSourceRegs")},
               shapes::kInstructionInput);
}

Node mem_load_input(std::string name) {
  // Reads one base register with read_reg, where mem_store_input reads two through
  // read_source_regs; the rest matches.
  return group(std::move(name),
               {decode_inst("DecodeInst"), read_reg("ReadReg"), normalize_u32("address"),
                addr_decompose_bits("AddrDecomposeBits"), memory_read("read")},
               shapes::kMemLoadInput);
}

Node mem_store_input(std::string name) {
  return group(std::move(name),
               {decode_inst("DecodeInst"), read_source_regs("ReadSourceRegs"), normalize_u32("address"),
                addr_decompose_bits("AddrDecomposeBits"), memory_read("read")},
               shapes::kMemStoreInput);
}

Node write_rd(std::string name) {
  return group(std::move(name), {is_zero("rdZero"), reg("address"), memory_read("write")}, shapes::kWriteRd);
}

Node normalize_and_write_rd(std::string name) {
  return group(std::move(name), {normalize_u32("result"), normalize_u32("nextPc"), write_rd("WriteRd")},
               shapes::kNormalizeAndWriteRd);
}

Node poseidon_state(std::string name) {
  std::vector<Node> m;
  // Cells 0 to 34 sit on columns 29 to 63, and the extension register starts at column 64.
  for (uint16_t i = 0; i < 35; ++i) m.push_back(fixed("value" + std::to_string(i), kStateRecordColumn + i));
  m.push_back(fixed_ext("extCheck", kStateRecordColumn + 35));
  return group(std::move(name), std::move(m), shapes::kPoseidonState);
}

Node sha_state(std::string name) {
  std::vector<Node> m;
  // One cell per column, on columns 29 through 131.
  for (uint16_t i = 0; i < kShaStateColumns; ++i) m.push_back(fixed("value" + std::to_string(i), kStateRecordColumn + i));
  return group(std::move(name), std::move(m), shapes::kShaState);
}

Node illegal(std::string name) { return group(std::move(name), {}); }

}  // namespace ornix::rv32im::layout
