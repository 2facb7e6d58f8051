// The BigInt0 arm: the accelerator state at column 29 (the record every minor arm writes and
// the next row reads back), one shared region of six memory transactions, six cycle, eighteen
// u8 and four u16 lookups, the cycle table after them, and the entry, step and invalid arms.
#include "circuit-rv32im/layout/arms/arms.h"
#include "circuit-rv32im/layout/arms/components.h"

namespace ornix::rv32im::layout {

namespace {

constexpr uint16_t kStateColumn = 29;
constexpr uint16_t kStateValues = 22;

// The 22 state registers: they alias the record's columns.
Node state(std::string name) {
  std::vector<Node> m;
  for (uint16_t i = 0; i < kStateValues; ++i) m.push_back(fixed("value" + std::to_string(i), kStateColumn + i));
  return group(std::move(name), std::move(m), kStateValues);
}

Node bigint_addr(std::string name) {
  return group(std::move(name), {addr_decompose_bits("AddrDecomposeBits"), is_zero("notReserved")}, 10);
}

Node bigint_ecall() {
  return group("BigIntEcall", {state("state"), memory_read("x5"), memory_read("x7")}, 46);
}

Node bigint_step() {
  std::vector<Node> read_word = {bigint_addr("BigIntAddr")};
  for (int i = 0; i < 4; ++i) {
    read_word.push_back(group("word" + std::to_string(i), {split_word("low"), split_word("high")}, 8));
    read_word.push_back(memory_read("read" + std::to_string(i)));
  }
  std::vector<Node> write_bytes = {group("bytes", copies(u8("byte"), 16), 32), bigint_addr("BigIntAddr")};
  for (int i = 0; i < 4; ++i) write_bytes.push_back(memory_read("write" + std::to_string(i)));
  Node memory = mux("memory op",
                    concat({slots(ArgKind::U16, 2), slots(ArgKind::U8, 16), slots(ArgKind::Txn, 4),
                            slots(ArgKind::Cycle, 4)}),
                    {group("BigIntReadWord", std::move(read_word), 90), group("BigIntWriteBytes", std::move(write_bytes), 90),
                     group("BigIntWitnessBytes", copies(u8("byte"), 16), 32)});
  std::vector<Node> m = {state("state"), memory_read("instruction"), split_word("instruction bytes"),
                         reg("opNibble"), reg("memoryOpNibble")};
  for (Node& n : regs("registerBit", 5)) m.push_back(std::move(n));
  for (Node& n : regs("coefficientBit", 3)) m.push_back(std::move(n));
  m.push_back(memory_read("base register"));
  m.push_back(normalize_u32("address"));
  m.push_back(group("memory op select", regs("bit", 3), 3));
  m.push_back(std::move(memory));
  m.push_back(is_zero("end"));
  return group("BigIntStep", std::move(m), 419);
}

}  // namespace

Node bigint0_arm() {
  std::vector<Node> minors = {group("entry", {bigint_ecall()}), group("step", {bigint_step()})};
  for (int i = 2; i < 8; ++i) minors.push_back(group("invalid" + std::to_string(i), {state("state")}));
  Node arms = mux("minor",
                  concat({slots(ArgKind::Txn, 6), slots(ArgKind::Cycle, 6), slots(ArgKind::U8, 18),
                          slots(ArgKind::U16, 4)}),
                  std::move(minors));
  arms.record = kStateValues;
  return group("BigInt0", {do_cycle_table("cycle table"), state("previous state"), table_of("minor"),
                           state("state after"), std::move(arms)});
}

}  // namespace ornix::rv32im::layout
