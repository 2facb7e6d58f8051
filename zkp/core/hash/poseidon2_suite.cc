// The "poseidon2" hash suite: the hash function object, the Fiat-Shamir generator and the
// suite record.
#include <cstring>

#include "zkp/core/hash/poseidon2.h"
#include "zkp/core/hash/poseidon2_kernels.h"

namespace ornix {

using poseidon2_detail::check_reduced;
using poseidon2_detail::sponge_words;

namespace {

// Takes the raw words of elements 0-7, so digest words are Montgomery words, not canonical
// integers.
Digest digest_of(const Poseidon2State& s) {
  Digest d;
  for (size_t i = 0; i < 8; ++i) d.words[i] = s[i].raw();
  return d;
}

}  // namespace

Digest Poseidon2HashFn::hash_pair(const Digest& a, const Digest& b) const {
  // A word above p - 1 in either digest stops the process; the words then enter the state
  // unconverted, a in elements 0-7, b in 8-15, the rest zero.
  check_reduced(a.words.data(), 8);
  check_reduced(b.words.data(), 8);
  Poseidon2State s{};
  for (size_t i = 0; i < 8; ++i) {
    s[i] = Fp::from_raw(a.words[i]);
    s[8 + i] = Fp::from_raw(b.words[i]);
  }
  // One permutation with no sponge padding.
  poseidon2_permute(s);
  return digest_of(s);
}

Digest Poseidon2HashFn::hash_elem_slice(std::span<const Fp> elems) const {
  Digest d;
  // Each Fp is read as one word, with stride 1.
  sponge_words(reinterpret_cast<const uint32_t*>(elems.data()), elems.size(), 1, d.words.data());
  return d;
}

Digest Poseidon2HashFn::hash_ext_elem_slice(std::span<const FpExt> elems) const {
  static_assert(sizeof(FpExt) == 4 * sizeof(uint32_t));
  Digest d;
  // Each extension element gives its four coefficient words in order, so n elements hash as 4n
  // words.
  sponge_words(reinterpret_cast<const uint32_t*>(elems.data()), 4 * elems.size(), 1, d.words.data());
  return d;
}

bool Poseidon2HashFn::digest_is_canonical(const Digest& d) const {
  for (uint32_t w : d.words)
    if (w > Fp::kP - 1) return false;
  return true;
}

void Poseidon2Rng::mix(const Digest& d) {
  // After any read, permuting first keeps the digest from being added onto outputs already handed
  // out.
  if (read_index_ != 0) {
    poseidon2_permute(state_);
    read_index_ = 0;
  }
  // Digest words of this suite are below p; reducing keeps any other word a field element.
  for (size_t i = 0; i < 8; ++i) state_[i] += Fp::from_raw(d.words[i] % Fp::kP);
  // read_index_ stays 0, so the next draw is element 0 of this new state.
  poseidon2_permute(state_);
}

Fp Poseidon2Rng::random_elem() {
  if (read_index_ == kPoseidon2Rate) {
    poseidon2_permute(state_);
    read_index_ = 0;
  }
  return state_[read_index_++];
}

uint32_t Poseidon2Rng::random_bits(uint32_t bits) {
  uint32_t v = 0;
  // Every call makes four draws and keeps the first nonzero one.
  for (int i = 0; i < 4; ++i) {
    uint32_t e = random_elem().as_u32();
    if (v == 0) v = e;
  }
  // Callers pass fewer than 32 bits; a wider request keeps the whole value.
  uint32_t mask = bits >= 32 ? ~0u : (1u << bits) - 1;
  return v & mask;
}

FpExt Poseidon2Rng::random_ext_elem() {
  // Separate statements fix the draw order c0..c3, which evaluating the constructor's arguments
  // would leave unspecified.
  Fp c0 = random_elem();
  Fp c1 = random_elem();
  Fp c2 = random_elem();
  Fp c3 = random_elem();
  return FpExt(c0, c1, c2, c3);
}

std::unique_ptr<Rng> Poseidon2RngFactory::new_rng() const { return std::make_unique<Poseidon2Rng>(); }

HashSuite poseidon2_hash_suite() {
  return HashSuite{"poseidon2", std::make_shared<Poseidon2HashFn>(), std::make_shared<Poseidon2RngFactory>()};
}

}  // namespace ornix
