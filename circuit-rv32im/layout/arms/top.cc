// The Top step: its own cells on columns 0 to 28, then the thirteen major arms, which overlay
// columns 29 to 210.
#include <utility>

#include "circuit-rv32im/layout/arms/arms.h"

namespace ornix::rv32im::layout {

namespace {

// The head of the Top layout. Each entry names a stated column: the cycle register is bound
// four times (two back-reads and the two arms of the first-cycle mux) and the selector bits
// twice, which sequential allocation cannot express.
std::vector<Node> head() {
  std::vector<Node> h = {
      fixed("cycle (previous row)", 0), fixed("next pc low", 14), fixed("next pc high", 15),
      fixed("next state", 16),          fixed("next mode", 17),   fixed("first cycle", 18),
      fixed("cycle (this row)", 0),     fixed("cycle (first)", 0), fixed("cycle (later)", 0),
      fixed("major", 19),               fixed("minor", 20)};
  for (uint16_t i = 0; i < 8; ++i) h.push_back(fixed("minor bit" + std::to_string(i), 21 + i));
  for (uint16_t i = 0; i < 13; ++i) h.push_back(fixed("major bit" + std::to_string(i), 1 + i));
  for (uint16_t i = 0; i < 13; ++i) h.push_back(fixed("major selector" + std::to_string(i), 1 + i));
  return h;
}

}  // namespace

Node top_description() {
  std::vector<Node> arms;
  arms.push_back(misc0_arm());
  arms.push_back(misc1_arm());
  arms.push_back(misc2_arm());
  arms.push_back(mul0_arm());
  arms.push_back(div0_arm());
  arms.push_back(mem0_arm());
  arms.push_back(mem1_arm());
  arms.push_back(control0_arm());
  arms.push_back(ecall0_arm());
  arms.push_back(poseidon0_arm());
  arms.push_back(poseidon1_arm());
  arms.push_back(sha0_arm());
  arms.push_back(bigint0_arm());
  // Unnamed root and major mux: head paths start with "Top/", arm paths with the arm's name.
  return group("", {group("Top", head(), 45), mux("", {}, std::move(arms))});
}

}  // namespace ornix::rv32im::layout
