/*
 * Decodes the claim a segment seal proves from the 90 field elements after its version word,
 * reading digests and words at fixed positions. A terminating segment yields a halted or paused
 * exit code together with its output digest. Any other segment yields a system split with a zero
 * output.
 */
#include "zkvm/receipt/segment_claim.h"

#include <string>
#include <vector>

#include "common/fatal.h"
#include "core/fp.h"
#include "zkp/verify/layout.h"

namespace ornix {
namespace {

// Where the claim lives among the 90 globals.
constexpr DigestLayout kInput = DigestLayout::consecutive(0);
constexpr LayoutReg kIsTerminate{16};
constexpr DigestLayout kOutput = DigestLayout::consecutive(17);
constexpr DigestLayout kPreRoot = DigestLayout::consecutive(54);
constexpr DigestLayout kPostRoot = DigestLayout::consecutive(70);
constexpr LayoutReg kUserExit{86};
constexpr LayoutReg kHaltType{87};
constexpr LayoutReg kTerminateA1Low{88};
constexpr LayoutReg kTerminateA1High{89};

// Each half-word global must be below 2^16 (65536).
constexpr uint32_t kHalfLimit = 0x10000;

}  // namespace

Result<ReceiptClaim> verify_segment_seal(std::span<const uint32_t> seal) {
  // A wrong version is an ordinary error. A short seal or an out-of-range global is a broken
  // caller invariant and aborts.
  if (seal.empty() || seal[0] != segment_seal::kVersion) return Error("seal version mismatch");
  if (seal.size() < 1 + segment_seal::kGlobals) fatal("segment seal of " + std::to_string(seal.size()) + " words");
  std::vector<Fp> globals(segment_seal::kGlobals);
  for (size_t i = 0; i < globals.size(); ++i) {
    if (seal[1 + i] >= Fp::kP) fatal("segment seal global " + std::to_string(i) + " is not below p");
    globals[i] = Fp::from_raw(seal[1 + i]);
  }
  ORNIX_ASSIGN_OR_RETURN(const Digest pre_root, layout_get_digest(globals, kPreRoot));
  ORNIX_ASSIGN_OR_RETURN(Digest post_root, layout_get_digest(globals, kPostRoot));
  ORNIX_ASSIGN_OR_RETURN(const Digest input, layout_get_digest(globals, kInput));
  ORNIX_ASSIGN_OR_RETURN(const Digest output, layout_get_digest(globals, kOutput));
  const uint32_t is_terminate = layout_get_word(globals, kIsTerminate);
  const uint32_t user_exit = layout_get_word(globals, kUserExit);
  const uint32_t halt_type = layout_get_word(globals, kHaltType);
  const uint32_t a1_low = layout_get_word(globals, kTerminateA1Low);
  const uint32_t a1_high = layout_get_word(globals, kTerminateA1High);

  // Defaults for a segment that does not terminate: a system split with a zero output digest.
  ExitCode exit = ExitCode::system_split();
  Digest output_digest = Digest::zero();
  if (is_terminate == 1) {
    for (uint32_t half : {user_exit, halt_type, a1_low, a1_high})
      if (half >= kHalfLimit) return Error("number too large to fit in target type");
    // Halt type 0 is a halt, whose post root is forced to zero; 1 is a pause, which keeps the post
    // root. For example, user_exit 3 with halt type 0 gives Halted(3).
    switch (halt_type) {
      case 0:
        exit = ExitCode::halted(user_exit);
        post_root = Digest::zero();
        break;
      case 1:
        exit = ExitCode::paused(user_exit);
        break;
      default:
        return Error("Illegal halt type: " + std::to_string(halt_type));
    }
    output_digest = output;
  }
  // Both states have pc 0; input and output are pruned to the digests read above.
  return ReceiptClaim{MaybePruned<SystemState>::from_value(SystemState{0, pre_root}),
                      MaybePruned<SystemState>::from_value(SystemState{0, post_root}), exit,
                      MaybePruned<std::optional<ClaimInput>>::from_digest(input),
                      MaybePruned<std::optional<Output>>::from_digest(output_digest)};
}

}  // namespace ornix
