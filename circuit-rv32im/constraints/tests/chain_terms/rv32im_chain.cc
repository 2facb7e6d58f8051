// The chain these tests check: the RV32IM circuit's own chain in constraint mode, its items
// addressed by mixing-power indices as the chain's description gives them.
#include "circuit-rv32im/constraints/rv32im_circuit.h"
#include "zkp/prove/tests/chain_terms/term_tree.h"

namespace ornix::chain_terms {

const ChainUnderTest& chain_under_test() {
  static const ChainUnderTest chain{
      [](TermTreeContext& c) { return circuit::rv32im_v2::Rv32imCircuit{}.chain(c); },
      ChainUnderTest::Path::kTableIndex};
  return chain;
}

}  // namespace ornix::chain_terms
