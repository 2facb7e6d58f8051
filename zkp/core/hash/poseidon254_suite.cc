// The "poseidon_254" hash function and its Fiat-Shamir generator.
#include "common/fatal.h"
#include "zkp/core/hash/poseidon254.h"

namespace ornix {
namespace {

// Takes s2 and permutes, as every draw does.
Bn254Fr::Limbs draw(Poseidon254State& s) {
  // The value returned is s2 from before the permutation, so the next draw reads a fresh s2.
  const Bn254Fr x = s[2];
  poseidon254_permute(s);
  return x.canonical();
}

}  // namespace

Digest poseidon254_digest(const Bn254Fr& x) {
  // The digest is the field element's little-endian bytes; poseidon254_digest_to_elem reads them
  // back the same way.
  const auto bytes = x.to_le_bytes();
  return Digest::from_bytes(bytes);
}

Bn254Fr poseidon254_digest_to_elem(const Digest& d) {
  auto x = Bn254Fr::from_le_bytes(d.bytes());
  // A digest encoding a value at or above the modulus goes to fatal rather than being reduced.
  if (!x) fatal("poseidon_254: digest " + d.to_hex() + " is not below the field modulus");
  return *x;
}

Digest Poseidon254HashFn::hash_pair(const Digest& a, const Digest& b) const {
  const Digest pair[2] = {a, b};
  Digest out;
  poseidon254_hash_pairs(pair, 1, &out);
  return out;
}

// A slice is a matrix of one row.
Digest Poseidon254HashFn::hash_elem_slice(std::span<const Fp> elems) const {
  Digest out;
  poseidon254_hash_rows(elems.data(), 1, 1, elems.size(), &out);
  return out;
}

Digest Poseidon254HashFn::hash_ext_elem_slice(std::span<const FpExt> elems) const {
  static_assert(sizeof(FpExt) == 4 * sizeof(Fp));
  Digest out;
  // Each extension element is laid out as four base elements, so n of them are hashed as one row
  // of 4n base elements.
  poseidon254_hash_rows(reinterpret_cast<const Fp*>(elems.data()), 1, 1, 4 * elems.size(), &out);
  return out;
}

bool Poseidon254HashFn::digest_is_canonical(const Digest& d) const {
  return Bn254Fr::from_le_bytes(d.bytes()).has_value();
}

void Poseidon254Rng::mix(const Digest& d) {
  // The digest is absorbed into s1 while draws read s2.
  state_[1] += poseidon254_digest_to_elem(d);
  poseidon254_permute(state_);
}

uint32_t Poseidon254Rng::random_bits(uint32_t bits) {
  const uint64_t low = draw(state_)[0];
  // For bits = 5 the mask is 31; bits of 32 or more skip the mask, avoiding the shift 1u << 32.
  return bits >= 32 ? static_cast<uint32_t>(low) : static_cast<uint32_t>(low & ((1u << bits) - 1));
}

Fp Poseidon254Rng::random_elem() {
  // The low 160 bits of the canonical value, reduced modulo p.
  const Bn254Fr::Limbs x = draw(state_);
  // Each step shifts in the next limb and reduces, so v stays below p * 2^64, within 128 bits.
  unsigned __int128 v = x[2] & 0xFFFFFFFF;
  v = ((v << 64) | x[1]) % Fp::kP;
  v = ((v << 64) | x[0]) % Fp::kP;
  return Fp(static_cast<uint32_t>(v));
}

FpExt Poseidon254Rng::random_ext_elem() {
  // Separate statements fix the draw order, which would be unspecified among constructor
  // arguments.
  Fp c0 = random_elem();
  Fp c1 = random_elem();
  Fp c2 = random_elem();
  Fp c3 = random_elem();
  return FpExt(c0, c1, c2, c3);
}

HashSuite poseidon254_hash_suite() {
  return HashSuite{"poseidon254", std::make_shared<Poseidon254HashFn>(),
                   std::make_shared<Poseidon254RngFactory>()};
}

}  // namespace ornix
