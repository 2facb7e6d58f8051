/*
 * Appends input words to the prover's queue in the order the program reads them.
 */
#include "circuit-recursion/program/recursion_prover.h"

namespace ornix::recursion {

void RecursionProver::add_input_digest(const Digest& d, DigestForm form) {
  for (uint32_t w : d.words) {
    if (form == DigestForm::kWords) {
      input_.push_back(w);
    } else {
      // Half-word form pushes the low and then the high 16 bits of each word, each as the
      // Montgomery word of that value, giving two queue words per digest word.
      input_.push_back(Fp(w & 0xFFFF).raw());
      input_.push_back(Fp(w >> 16).raw());
    }
  }
}

void RecursionProver::add_seal(std::span<const uint32_t> seal, uint32_t index, std::span<const Digest> digests) {
  add_words(seal);
  // The index goes in as the Montgomery word of the integer, between the seal and the digests.
  input_.push_back(Fp(index).raw());
  for (const Digest& d : digests) add_input_digest(d, DigestForm::kWords);
}

void RecursionProver::add_words(std::span<const uint32_t> words) {
  for (uint32_t w : words) input_.push_back(w);
}

}  // namespace ornix::recursion
