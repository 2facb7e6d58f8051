/*
 * Ends a program: writes the claim words, then the work's words, as outputs, and finishes the
 * builder with the root's cell block and the published digest's block.
 */
#include "circuit-recursion/gen/published_claim.h"

namespace ornix::recursion::gen {
namespace {

void output_words(Recorder& r, std::span<const RecVal> words) {
  for (const RecVal& w : words) r.builder().output(r.cell(w));
}

}  // namespace

Result<RecursionProgram> publish_claim(Recorder& r, std::span<const RecVal> root, std::span<const RecVal> claim_words,
                                       const DigestCells& claim, const WorkCells* work) {
  output_words(r, claim_words);
  DigestCells published = claim;
  if (work) {
    output_words(r, work_words(*work));
    // With a work given, the work claim digest over the claim and the work's digest replaces the
    // plain claim digest.
    published = work_claim_digest(r, claim, work_digest(r, *work));
  }
  const RecDig root_block = r.digest_of(root);
  const Cell claim_block = digest_block(r, published);
  return r.builder().finish(root_block.base, claim_block);
}

}  // namespace ornix::recursion::gen
