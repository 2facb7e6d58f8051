#include "zkvm/host/server/prove/composite_parameters.h"

#include <optional>

namespace ornix {
namespace {

// A parameter set the context may lack, as its value or as the zero digest. The default context
// has Groth16 parameters only once the Groth16 setup fixes the built-in key; until then a
// composite receipt names the zero digest in their place (and so for any set a context lacks).
// Verification never compares this digest with the context (only with the receipt's own
// metadata), so nothing passes because of it.
template <typename P>
MaybePruned<P> parameters_or_zero(const std::optional<P>& params) {
  return params ? MaybePruned<P>::from_value(*params) : MaybePruned<P>::from_digest(Digest::zero());
}

}  // namespace

Result<Digest> composite_parameters_digest(const VerifierContext& ctx) {
  if (!ctx.segment_verifier_parameters) return Error("composite receipt verifier parameters missing from context");
  return digest_of(CompositeReceiptVerifierParameters{
      MaybePruned<SegmentReceiptVerifierParameters>::from_value(*ctx.segment_verifier_parameters),
      parameters_or_zero(ctx.succinct_verifier_parameters), parameters_or_zero(ctx.groth16_verifier_parameters)});
}

}  // namespace ornix
