// The Poseidon0 arm: the Poseidon2 accelerator's memory steps. The state record at column 29
// is the mux result; one shared region follows it (eight memory transactions, their eight
// order checks, three u16 lookups per transaction, the first two of which take their values
// from the transaction's new halves, and two u8 lookups), then the cycle table. The minors'
// private registers overlay the columns from 196.
#include "circuit-rv32im/layout/arms/arms.h"
#include "circuit-rv32im/layout/arms/components.h"
#include "circuit-rv32im/layout/component_shapes.h"

namespace ornix::rv32im::layout {

namespace {

namespace shapes = ornix::circuit::rv32im_v2::cpu::shapes;

constexpr uint32_t kWords = 8;

std::vector<Node> with(std::vector<Node> head, std::vector<Node> tail) {
  for (Node& n : tail) head.push_back(std::move(n));
  return head;
}

// A field element as a word: its halves, the low-half-zero bit, and the bound of the high half,
// whose two arms share one u16 entry.
Node field_to_word(std::string name) {
  return group(std::move(name),
               {u16("low"), u16("high"), reg("lowZero"),
                mux("bound", slots(ArgKind::U16, 1),
                    {group("low zero", {u16("high bound")}), group("low nonzero", {u16("high bound")})})},
               shapes::kFieldToWord);
}

Node poseidon_ecall() {
  return group("PoseidonEcall",
               {poseidon_state("state"), memory_read("a0"), memory_read("a1"), memory_read("a2"), memory_read("a3"),
                is_zero("stateAddrZero"), reg("bit31"), reg("bit30"), is_zero("countZero")},
               shapes::kPoseidonEcall);
}

Node entry() {
  // The paging arm writes zero counts into the ecall arm's four reads.
  Node arms = mux_unlisted("pc", concat({slots(ArgKind::Txn, 4), slots(ArgKind::Cycle, 4)}),
                           {group("paging", {poseidon_state("state")}), group("ecall", {poseidon_ecall()})});
  return group("PoseidonEntry", {poseidon_state("state"), std::move(arms), is_zero("pcZero")}, shapes::kPoseidonEntry);
}

Node next_state() {
  std::vector<Node> reads;
  for (uint32_t i = 0; i < kWords; ++i) reads.push_back(memory_read("read" + std::to_string(i)));
  return group("Poseidon0NextState", with({poseidon_state("state")}, std::move(reads)), shapes::kPoseidon0NextState);
}

// One input word: the three access kinds of a memory get over one transaction, and a fourth
// read layout on the same cells that no step writes.
Node word_get(std::string name) {
  Node page_in = group("page in", {txn("io"), cycle_arg("unused order")}, shapes::kMemoryPageIn + shapes::kCycleArgEntry);
  return mux(std::move(name), {},
             {memory_read("read"), std::move(page_in), memory_read("update"), memory_read("unwritten")});
}

Node load_arm(std::string name) {
  std::vector<Node> m = {poseidon_state("state"), one_hot("inputKind", 3)};
  for (uint32_t i = 0; i < kWords; ++i) m.push_back(word_get("word" + std::to_string(i)));
  return group(std::move(name), std::move(m), shapes::kPoseidonLoadArm);
}

Node load_in() {
  return group("PoseidonLoadIn",
               {poseidon_state("state"),
                mux("load", {},
                    {load_arm("PoseidonLoadHalves"), load_arm("PoseidonLoadWordsFirst"),
                     load_arm("PoseidonLoadWordsSecond")}),
                one_hot("load select", 3)},
               shapes::kPoseidonLoadIn);
}

// The eight output words, each converted and written.
std::vector<Node> write_words() {
  std::vector<Node> m;
  for (uint32_t i = 0; i < kWords; ++i) {
    m.push_back(field_to_word("word" + std::to_string(i)));
    m.push_back(memory_read("write" + std::to_string(i)));
  }
  return m;
}

Node do_out() {
  std::vector<Node> check = {poseidon_state("state")};
  for (uint32_t i = 0; i < kWords; ++i) check.push_back(memory_read("read" + std::to_string(i)));
  check.push_back(is_zero("pagingKindZero"));
  Node write = group("PoseidonDoOutStep",
                     with(with({poseidon_state("state")}, write_words()), {is_zero("pagingKindZero"), ext("extInverse")}),
                     shapes::kPoseidonDoOutStep);
  Node branches = mux("branch", {},
                      {group("check", {group("PoseidonCheckOut", std::move(check), shapes::kPoseidonCheckOut),
                                       zero_counts("zero fill", ArgKind::U16)}),
                       group("write", {std::move(write)})});
  return group("PoseidonDoOut", {poseidon_state("state"), std::move(branches)}, shapes::kPoseidonDoOut);
}

Node split_u24(std::string name) { return group(std::move(name), {u16("low"), u8("high")}, shapes::kSplitU24); }

Node paging() {
  std::vector<Node> builders;
  for (int k = 0; k < 6; ++k) builders.push_back(group("mode" + std::to_string(k), {poseidon_state("state")}));
  return group("PoseidonPaging",
               {poseidon_state("state"), mux("builder", {}, std::move(builders)), reg("node"), reg("mode"),
                one_hot("mode hot", 6), split_u24("node range"),
                mux("direction", {ArgKind::U16, ArgKind::U8},
                    {group("in", {split_u24("distance")}), group("out", {split_u24("distance")})}),
                reg("mode step")},
               shapes::kPoseidonPaging);
}

Node write_out() { return group("Poseidon0WriteOut", with({poseidon_state("state")}, write_words()), shapes::kPoseidon0WriteOut); }

// An invalid minor: the record and, by the arm contract, every shared slot's zero count, padded
// to the share of the arm's extent that no component fills (see poseidon0_arm).
Node invalid(std::string name, uint32_t pad_entries) {
  return group(std::move(name), {poseidon_state("state"), pad("unused", pad_entries)});
}

}  // namespace

Node poseidon0_arm() {
  std::vector<ArgKind> shared = concat({slots(ArgKind::Txn, kWords), slots(ArgKind::Cycle, kWords)});
  for (uint32_t j = 0; j < kWords; ++j)
    for (ArgKind k : {ArgKind::U16OnLow, ArgKind::U16OnHigh, ArgKind::U16}) shared.push_back(k);
  for (ArgKind k : slots(ArgKind::U8, 2)) shared.push_back(k);
  // The arm spans 3,822 entries; its described minors, with their zero fill, take 3,286 of them.
  // The rest pads the two invalid minors, half each: no step reads or writes those entries.
  constexpr uint32_t kInvalidPad = 156;
  Node minors = mux("minor", std::move(shared),
                    {group("entry", {entry()}), group("state load", {next_state()}), group("load", {load_in()}),
                     invalid("invalid3", kInvalidPad), invalid("invalid4", kInvalidPad), group("output", {do_out()}),
                     group("paging", {paging()}), group("state store", {write_out()})});
  minors.record = kPoseidonStateColumns;
  return group("Poseidon0", {do_cycle_table("cycle table"), poseidon_state("previous state"), table_of("minor"),
                             poseidon_state("state after"), std::move(minors)});
}

}  // namespace ornix::rv32im::layout
