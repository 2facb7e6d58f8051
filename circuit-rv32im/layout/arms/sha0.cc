// The Sha0 arm: the SHA-256 accelerator. The state record at column 29 (seven registers and the
// bits of the a, e and w words) is the mux result; five shared memory transactions and their
// order checks follow, then the cycle table. The phases' private registers overlay the
// columns from 191; the bits a phase proves are the record's own bit columns.
#include "circuit-rv32im/layout/arms/arms.h"
#include "circuit-rv32im/layout/arms/components.h"
#include "circuit-rv32im/layout/component_shapes.h"

namespace ornix::rv32im::layout {

namespace {

namespace shapes = ornix::circuit::rv32im_v2::cpu::shapes;

constexpr uint16_t kABits = 36;
constexpr uint16_t kEBits = 68;
constexpr uint16_t kWBits = 100;

// 32 bits on the record's bit columns from `first`.
std::vector<Node> record_bits(uint16_t first) {
  std::vector<Node> m;
  for (uint16_t i = 0; i < 32; ++i) m.push_back(fixed("bit" + std::to_string(i), first + i));
  return m;
}

// A word sum normalised into bits: the bits on the record's columns, then the three carry bits
// of each half.
Node state_bits(std::string name, uint16_t bits) {
  std::vector<Node> m = {group("UnpackReg", record_bits(bits), shapes::kUnpackReg)};
  for (Node& n : regs("lowCarry", 3)) m.push_back(std::move(n));
  for (Node& n : regs("highCarry", 3)) m.push_back(std::move(n));
  return group(std::move(name), std::move(m), shapes::kShaStateBits);
}

Node ecall() {
  return group("ShaEcall",
               {sha_state("state"), memory_read("a0"), memory_read("a1"), memory_read("a2"), memory_read("a3"),
                memory_read("a4")},
               shapes::kShaEcall);
}

Node load_state() {
  return group("ShaLoadState",
               {sha_state("state"), is_zero("last"), is_zero("noBlock"), memory_read("read a"), memory_read("read e"),
                memory_read("write a"), memory_read("write e")},
               shapes::kShaLoadState);
}

Node load_data() {
  return group("ShaLoadData",
               {sha_state("state"), is_zero("last"), memory_read("constant"), memory_read("message"),
                group("message bits", record_bits(kWBits), 32 * shapes::kReg), state_bits("new a", kABits),
                state_bits("new e", kEBits)},
               shapes::kShaLoadData);
}

Node expand_round() {
  return group("ShaExpandRound",
               {sha_state("state"), is_zero("last"), memory_read("constant"), state_bits("w", kWBits),
                state_bits("new a", kABits), state_bits("new e", kEBits)},
               shapes::kShaExpandRound);
}

Node store_state() {
  return group("ShaStoreState",
               {sha_state("state"), is_zero("last"), is_zero("noneLeft"), state_bits("new a", kABits),
                state_bits("new e", kEBits), memory_read("write a"), memory_read("write e")},
               shapes::kShaStoreState);
}

}  // namespace

Node sha0_arm() {
  std::vector<Node> minors = {ecall(), load_state(), load_data(), expand_round(), store_state()};
  for (int i = 5; i < 8; ++i) minors.push_back(group("invalid" + std::to_string(i), {sha_state("state")}));
  Node arms = mux("minor", concat({slots(ArgKind::Txn, 5), slots(ArgKind::Cycle, 5)}), std::move(minors));
  arms.record = kShaStateColumns;
  return group("Sha0", {do_cycle_table("cycle table"), sha_state("previous state"), table_of("minor"),
                        sha_state("state after"), std::move(arms)});
}

}  // namespace ornix::rv32im::layout
