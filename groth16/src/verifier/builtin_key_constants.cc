// The constants of the built-in Groth16 verifying key, filled in by the system's Groth16
// circuit setup: 26 decimal texts (alpha x, y; beta x.c1, x.c0, y.c1, y.c0; gamma and delta in
// the same order; IC[0] x, y to IC[5] x, y). None exist yet.
#include "groth16/src/verifier/builtin_key.h"

namespace ornix::groth16 {

const std::span<const std::string_view> kBuiltinVerifyingKeyConstants = {};

}  // namespace ornix::groth16
