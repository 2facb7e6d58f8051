/*
 * Converts a receipt claim to and from the flat word stream that recursion programs use, and adds
 * its words to program input as field elements. Encoding and decoding follow the same fixed order:
 * input digest, pre state, post state, the exit word pair, then the output digest. Decoding takes
 * words from a shared queue and leaves any words after the claim in place, so the caller can
 * decode further fields from the same queue.
 */
#include "zkvm/claim/claim_words.h"

#include "binfmt/digest_codec.h"
#include "zkvm/claim/claim_digest.h"

namespace ornix {

std::string ClaimDecodeError::message() const {
  // The variant always holds one of its two alternatives, so when it is not an exit-code error,
  // the std::get of DecodeError below cannot throw.
  if (auto* e = std::get_if<InvalidExitCodeError>(&cause)) return e->message();
  return std::string(decode_error_text(std::get<DecodeError>(cause)));
}

std::string ClaimDecodeError::debug_string() const {
  if (auto* e = std::get_if<InvalidExitCodeError>(&cause)) return "InvalidExitCode(" + e->debug_string() + ")";
  return "Decode(" + std::string(decode_error_name(std::get<DecodeError>(cause))) + ")";
}

Expected<void, PrunedValueError> encode_claim_to_words(const ReceiptClaim& claim, std::vector<uint32_t>& out) {
  digest_encode_halfwords(digest_of(claim.input), out);
  for (const auto* state : {&claim.pre, &claim.post}) {
    const SystemState* value = state->value_if();
    // A pruned state cannot be encoded. Words already written for the input digest, and for pre
    // when post is the pruned one, stay in out.
    if (!value) return PrunedValueError{*state->pruned_if()};
    value->encode(out);
  }
  const auto [system, user] = claim.exit_code.to_words();
  out.push_back(system);
  out.push_back(user);
  digest_encode_halfwords(digest_of(claim.output), out);
  return {};
}

Expected<ReceiptClaim, ClaimDecodeError> decode_claim_from_words(WordQueue& words) {
  auto fail = [](DecodeError e) { return ClaimDecodeError{e}; };
  auto input = digest_decode_halfwords(words);
  if (!input) return fail(input.error());
  auto pre = SystemState::decode(words);
  if (!pre) return fail(pre.error());
  auto post = SystemState::decode(words);
  if (!post) return fail(post.error());
  // The exit pair is popped directly rather than through a decoder, so this length check is what
  // guards the two pops.
  if (words.size() < 2) return fail(DecodeError::EndOfStream);
  const uint32_t system = words.pop_front_one();
  const uint32_t user = words.pop_front_one();
  auto exit_code = ExitCode::from_words(system, user);
  if (!exit_code) return ClaimDecodeError{exit_code.error()};
  auto output = digest_decode_halfwords(words);
  if (!output) return fail(output.error());
  // The stream carries only the digests of input and output, so both come back pruned even if the
  // encoder held their values.
  return ReceiptClaim{
      MaybePruned<SystemState>::from_value(pre.value()),
      MaybePruned<SystemState>::from_value(post.value()),
      exit_code.value(),
      MaybePruned<std::optional<ClaimInput>>::from_digest(input.value()),
      MaybePruned<std::optional<Output>>::from_digest(output.value()),
  };
}

Expected<void, PrunedValueError> append_claim_as_program_input(const MaybePruned<ReceiptClaim>& claim,
                                                               std::vector<Fp>& input) {
  const ReceiptClaim* value = claim.value_if();
  if (!value) return PrunedValueError{*claim.pruned_if()};
  std::vector<uint32_t> words;
  words.reserve(kClaimWords);
  ORNIX_TRY(encode_claim_to_words(*value, words));
  for (uint32_t w : words) input.push_back(Fp(w));
  return {};
}

}  // namespace ornix
