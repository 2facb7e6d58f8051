// The chain these tests check: the recursion circuit's constraints in constraint mode (the row
// kernels run over the term tree), its items addressed by running exponents, one per nested
// chain, as the circuit's description numbers them.
#include "circuit-recursion/circuit/recursion_circuit.h"
#include "zkp/prove/tests/chain_terms/term_tree.h"

namespace ornix::chain_terms {

const ChainUnderTest& chain_under_test() {
  static const ChainUnderTest chain{[](TermTreeContext& c) { return recursion::RecursionCircuit{}.constraints(c); },
                                    ChainUnderTest::Path::kExponent};
  return chain;
}

}  // namespace ornix::chain_terms
