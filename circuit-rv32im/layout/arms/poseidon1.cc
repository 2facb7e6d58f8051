// The Poseidon1 arm: the permutation rounds. The state record at column 29 is the mux result;
// the cycle table follows it, then the full-round and partial-round minors overlay the
// columns from 72. The invalid minors only name the record.
#include "circuit-rv32im/layout/arms/arms.h"
#include "circuit-rv32im/layout/arms/components.h"
#include "circuit-rv32im/layout/component_shapes.h"

namespace ornix::rv32im::layout {

namespace {

namespace shapes = ornix::circuit::rv32im_v2::cpu::shapes;

// One S-box: the seventh power, then the cube.
Node sbox(std::string name) { return group(std::move(name), {reg("power7"), reg("cube")}, shapes::kPoseidonSBox); }

Node full_round() {
  std::vector<Node> step;
  for (int i = 0; i < 24; ++i) step.push_back(sbox("element" + std::to_string(i)));
  Node body = group("PoseidonFullRoundBody", {group("Poseidon24Step", std::move(step), shapes::kPoseidon24Step), one_hot("round", 8)},
                    shapes::kPoseidonFullRoundBody);
  return group("Poseidon1FullRound",
               {poseidon_state("state"), is_zero("subStep3"), is_zero("subStep7"), is_zero("lastBlock"),
                std::move(body)},
               shapes::kPoseidon1FullRound);
}

Node partial_rounds() {
  std::vector<Node> m = {poseidon_state("state")};
  for (int r = 0; r < 21; ++r) m.push_back(sbox("round" + std::to_string(r)));
  return group("Poseidon1NextState", std::move(m), shapes::kPoseidon1NextState);
}

}  // namespace

Node poseidon1_arm() {
  std::vector<Node> minors = {full_round(), partial_rounds()};
  for (int i = 2; i < 8; ++i)
    minors.push_back(group("invalid" + std::to_string(i), {poseidon_state("state")}, shapes::kPoseidonState));
  Node arms = mux("minor", {}, std::move(minors));
  arms.record = kPoseidonStateColumns;
  return group("Poseidon1", {do_cycle_table("cycle table"), poseidon_state("previous state"),
                             poseidon_state("state after"), std::move(arms)});
}

}  // namespace ornix::rv32im::layout
