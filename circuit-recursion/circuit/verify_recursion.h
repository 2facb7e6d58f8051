// The check of a recursion seal with the core STARK verifier over the recursion circuit's
// definition: the transcript in the circuit's order, the constraint check and FRI, no seal
// word left over, and the code group's root (the program's control id) accepted by the caller.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "core/digest.h"
#include "core/fp.h"
#include "zkp/core/hash/hash_suite.h"
#include "zkp/verify/verification_error.h"

namespace ornix::recursion {

struct RecursionClaim {
  std::vector<Fp> outputs;  // the 32 outputs
  Digest control_id;
};

// Decides on the code root as soon as it is read, before the data group; an error ends the check.
using CodeRootCheck = std::function<VerifyStatus(const Digest& code_root)>;

VerifyResult<RecursionClaim> verify_recursion_seal(const HashSuite& suite, std::span<const uint32_t> seal,
                                                   const CodeRootCheck& check_code_root);

// The code root must be one of `allowed_control_ids`, else ControlIdMismatch with the code root.
VerifyResult<RecursionClaim> verify_recursion_seal(const HashSuite& suite, std::span<const uint32_t> seal,
                                                   std::span<const Digest> allowed_control_ids);

}  // namespace ornix::recursion
