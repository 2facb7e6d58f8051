/*
 * Reads a recursion seal in transcript order: infos, outputs, code root, data root, mix words,
 * then the accumulation root. After that it runs the constraint and FRI check and requires every
 * seal word to be consumed. The code root becomes the claim's control id and goes to the caller's
 * check before the data group is opened, so a rejected id ends verification early. The second
 * overload builds that check from a list of accepted ids.
 */
#include "circuit-recursion/circuit/verify_recursion.h"

#include <algorithm>

#include "circuit-recursion/circuit/recursion_system.h"
#include "zkp/verify/stark_verifier.h"

namespace ornix::recursion {

VerifyResult<RecursionClaim> verify_recursion_seal(const HashSuite& suite, std::span<const uint32_t> seal,
                                                   const CodeRootCheck& check_code_root) {
  const CircuitDef& def = recursion_circuit_def();
  StarkVerifier v(def, suite, seal);
  v.absorb_infos();
  auto outputs = v.read_outputs(def.output_count);
  if (!outputs.ok()) return outputs.error();
  RecursionClaim claim{std::vector<Fp>(outputs->begin(), outputs->end()), {}};
  auto code_root = v.open_group(kRegisterGroupCode);
  if (!code_root.ok()) return code_root.error();
  claim.control_id = *code_root;
  auto accepted = check_code_root(claim.control_id);
  if (!accepted.ok()) return accepted.error();
  auto data_root = v.open_group(kRegisterGroupData);
  if (!data_root.ok()) return data_root.error();
  // The mix is read between the data and the accumulation roots; moving the read would shift every
  // later transcript word.
  const std::vector<Fp> mix = v.read_iop_words(def.mix_size);
  auto accum_root = v.open_group(kRegisterGroupAccum);
  if (!accum_root.ok()) return accum_root.error();
  auto ok = v.verify(claim.outputs, mix);
  if (!ok.ok()) return ok.error();
  // Leftover words make the seal malformed even after every check has passed.
  if (v.iop().remaining() != 0) return VerificationError::invalid_receipt_format();
  return claim;
}

VerifyResult<RecursionClaim> verify_recursion_seal(const HashSuite& suite, std::span<const uint32_t> seal,
                                                   std::span<const Digest> allowed_control_ids) {
  return verify_recursion_seal(suite, seal, [&](const Digest& code_root) -> VerifyStatus {
    // A linear search; a code root not in the list fails with that root attached to the error.
    if (std::find(allowed_control_ids.begin(), allowed_control_ids.end(), code_root) == allowed_control_ids.end())
      return VerificationError::control_id_mismatch(code_root);
    return {};
  });
}

}  // namespace ornix::recursion
