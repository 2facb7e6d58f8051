#include "circuit-keccak/verify/seal_verify.h"

#include <vector>

#include "circuit-keccak/prove/keccak_circuit.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/verify/stark_verifier.h"

namespace ornix::circuit::keccak {

VerifyResult<void> verify_keccak_seal(std::span<const uint32_t> seal) {
  const HashSuite suite = poseidon2_hash_suite();
  if (seal.empty()) return VerificationError::invalid_receipt_format();
  const CircuitDef& def = keccak_constraint_system().def();
  StarkVerifier v(def, suite, seal);
  v.absorb_infos();
  auto globals = v.read_outputs(def.output_count);
  if (!globals.ok()) return globals.error();
  for (size_t g : {kRegisterGroupCode, kRegisterGroupData}) {
    auto root = v.open_group(g);  // the code root is compared with nothing
    if (!root.ok()) return root.error();
  }
  const std::vector<Fp> mix = v.read_iop_words(def.mix_size);
  auto accum = v.open_group(kRegisterGroupAccum);
  if (!accum.ok()) return accum.error();
  auto checked = v.verify(*globals, mix);
  if (!checked.ok()) return checked.error();
  if (v.iop().remaining() != 0) return VerificationError::invalid_receipt_format();
  return {};
}

}  // namespace ornix::circuit::keccak
