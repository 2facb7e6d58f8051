/*
 * Proves a batch by building its witness and then driving the generic STARK prover through a fixed
 * transcript order: the protocol tag, the seal header with the globals and po2, the code and data
 * commitments, four mix draws, the accum commitment, and finalize. verify only forwards to the
 * Keccak seal check.
 */
#include "circuit-keccak/prove/keccak_prover.h"

#include "circuit-keccak/prove/keccak_circuit.h"
#include "circuit-keccak/prove/witness.h"
#include "circuit-keccak/verify/seal_verify.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/prove/prove_profile.h"
#include "zkp/prove/stark_prover.h"
#include "zkp/prove/write_iop.h"

namespace ornix::circuit::keccak {

KeccakProver::KeccakProver() : hal_(poseidon2_hash_suite()) {}

Result<std::vector<uint32_t>> KeccakProver::prove(std::span<const KeccakLanes> inputs, uint32_t po2) {
  ProfileRange whole("prove");
  ORNIX_ASSIGN_OR_RETURN(KeccakWitness w, keccak_witness(hal_, inputs, po2));
  const size_t rows = size_t{1} << po2;

  const KeccakConstraintSystem& sys = keccak_constraint_system();
  StarkProver prover(hal_, sys, sys.taps());
  absorb_protocol_infos(prover.iop(), prover.hash(), sys.circuit().tag());
  std::vector<Fp> globals;
  {
    // The globals are read back from the witness because witgen fills the 16 claim-digest halves;
    // only cell 16 is set before witgen.
    auto g = w.global.read_slice();
    globals.assign(g.begin(), g.end());
  }
  // The header goes into the iop before any commitment, so every later random draw depends on the
  // globals and po2.
  write_seal_header(prover.iop(), prover.hash(), globals, po2);

  prover.set_po2(po2);
  prover.commit_group(kRegisterGroupCode, w.code);
  prover.commit_group(kRegisterGroupData, w.data);
  std::vector<Fp> mix(KeccakCircuit::kMixSize);
  // The mix is drawn after the code and data roots are absorbed, so each of its four values
  // depends on both roots.
  for (Fp& m : mix) m = prover.iop().random_elem();
  const CpuBuffer<Fp> mix_buf = hal_.elem_buffer_from_slice("mix", mix);
  // accum is committed as 2^po2 zero cells.
  const CpuBuffer<Fp> accum = hal_.new_elem_buffer_filled("accum", rows, Fp());
  prover.commit_group(kRegisterGroupAccum, accum);
  return prover.finalize(mix_buf, w.global);
}

VerifyResult<void> KeccakProver::verify(std::span<const uint32_t> seal) const { return verify_keccak_seal(seal); }

}  // namespace ornix::circuit::keccak
