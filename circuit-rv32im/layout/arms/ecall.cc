// The ECall0 arm: the three carried output registers, the cycle table and the pc's
// decomposition, then the eight ecall minors over one shared region (four memory
// transactions, then four cycle, four u16 and four u8 lookups), the tests of the next state
// and the next pc.
#include "circuit-rv32im/layout/arms/arms.h"
#include "circuit-rv32im/layout/arms/components.h"
#include "circuit-rv32im/layout/component_shapes.h"

namespace ornix::rv32im::layout {

namespace {

namespace shapes = ornix::circuit::rv32im_v2::cpu::shapes;

Node machine_ecall() {
  return group("MachineECall", {memory_read("instruction"), memory_read("a7"), one_hot("call", 6)}, shapes::kMachineECall);
}

Node terminate() { return group("ECallTerminate", {memory_read("a0"), memory_read("a1")}, shapes::kECallTerminate); }

// The part that host reads and host writes share: the three register reads, the host's
// count and the check that it does not exceed the length, and the count written to a0.
std::vector<Node> host_call() {
  return {memory_read("fd"), memory_read("address"), memory_read("length"), u16("count"),
          u16("length less count"), memory_read("a0 write")};
}

Node host_read_setup() {
  std::vector<Node> m = host_call();
  for (Node& n : std::vector<Node>{decompose_low2("address low"), decompose_low2("count low"), reg("short"),
                                   reg("useBytes")})
    m.push_back(std::move(n));
  return group("ECallHostReadSetup", std::move(m), shapes::kECallHostReadSetup);
}

Node host_write() { return group("ECallHostWrite", host_call(), shapes::kECallHostWrite); }

Node host_read_bytes() {
  return group("ECallHostReadBytes",
               {decompose_low2("length less one"), reg("few"), is_zero("lastInWord"), reg("again"),
                is_zero("lastByte"), reg("bit0"), reg("bit1"), memory_read("read"), memory_read("write"),
                split_word("old half"), split_word("new half")},
               shapes::kECallHostReadBytes);
}

Node host_read_words() {
  std::vector<Node> m = {decompose_low2("length"), decompose_low2("words")};
  for (int i = 0; i < 4; ++i)
    m.push_back(group("slot" + std::to_string(i), {reg("address"), memory_read("write")}, shapes::kECallHostReadWordSlot));
  m.push_back(is_zero("noWordLeft"));
  m.push_back(reg("done"));
  return group("ECallHostReadWords", std::move(m), shapes::kECallHostReadWords);
}

}  // namespace

Node ecall0_arm() {
  Node minors = mux("minor",
                    concat({slots(ArgKind::Txn, 4), slots(ArgKind::Cycle, 4), slots(ArgKind::U16, 4),
                            slots(ArgKind::U8, 4)}),
                    {machine_ecall(), terminate(), host_read_setup(), host_write(), host_read_bytes(),
                     host_read_words(), illegal("illegal6"), illegal("illegal7")});
  std::vector<Node> m = {reg("s0"), reg("s1"), reg("s2"), do_cycle_table("cycle table"),
                         addr_decompose_bits("pc"), std::move(minors)};
  for (const char* state : {"4", "48", "16", "32", "40"}) m.push_back(is_zero(std::string("next state is ") + state));
  m.push_back(normalize_u32("next pc"));
  return group("ECall0", std::move(m));
}

}  // namespace ornix::rv32im::layout
