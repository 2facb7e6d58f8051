// The archive's test program: a few hundred rows that run the Poseidon2 and SHA-256 blocks and
// the arithmetic, so that the archive and the circuit can be tried without a seal to check.
#include "circuit-recursion/gen/claim_cells.h"
#include "circuit-recursion/gen/programs.h"

namespace ornix::recursion::gen {

Result<RecursionProgram> test_circuit_program() {
  ProgramBuilder b;
  Recorder r(b);
  const std::vector<RecVal> root = r.read_integers(8);
  const RecDig root_block = r.digest_of(root);
  const RecDig hashed = r.hash_pair(root_block, root_block);
  DigestCells words;
  for (size_t k = 0; k < 8; ++k) words[k] = canonical_halves(r, r.word(root_block, k));
  const DigestCells downs[] = {words};
  const DigestCells sha = tagged_struct(r, "ornix.test_recursion_circuit", downs, {});
  return b.finish(hashed.base, digest_block(r, sha));
}

}  // namespace ornix::recursion::gen
