// The "poseidon_254" hash function and its Fiat-Shamir generator.
#include <algorithm>

#include "common/fatal.h"
#include "zkp/core/hash/poseidon254.h"

namespace ornix {
namespace {

constexpr size_t kDigitsPerChunk = 8;  // p^8 < 2^248 < r

// Absorbs chunks of eight field elements alternately into s1 and s2, permuting after each
// complete pair of chunks and once more at the end for anything added since.
template <typename Visit>
Digest hash_elements(size_t count, Visit&& canonical_at) {
  Poseidon254State s{};
  if (count == 0) return poseidon254_digest(s[0]);
  const Bn254Fr base = Bn254Fr::from_u64(Fp::kP);
  size_t target = 1;
  bool pending = false;
  for (size_t start = 0; start < count; start += kDigitsPerChunk) {
    const size_t len = std::min(kDigitsPerChunk, count - start);
    Bn254Fr chunk;  // Horner from the last digit: d0 + d1 p + ... + d7 p^7
    for (size_t i = len; i-- > 0;) chunk = chunk * base + Bn254Fr::from_u64(canonical_at(start + i));
    s[target] += chunk;
    pending = true;
    if (len < kDigitsPerChunk) break;
    if (target == 1) {
      target = 2;
    } else {
      poseidon254_permute(s);
      s[1] = Bn254Fr::zero();
      s[2] = Bn254Fr::zero();
      target = 1;
      pending = false;
    }
  }
  if (pending) poseidon254_permute(s);
  return poseidon254_digest(s[0]);
}

// Takes s2 and permutes, as every draw does.
Bn254Fr::Limbs draw(Poseidon254State& s) {
  const Bn254Fr x = s[2];
  poseidon254_permute(s);
  return x.canonical();
}

}  // namespace

Digest poseidon254_digest(const Bn254Fr& x) {
  const auto bytes = x.to_le_bytes();
  return Digest::from_bytes(bytes);
}

Bn254Fr poseidon254_digest_to_elem(const Digest& d) {
  auto x = Bn254Fr::from_le_bytes(d.bytes());
  if (!x) fatal("poseidon_254: digest " + d.to_hex() + " is not below the field modulus");
  return *x;
}

Digest Poseidon254HashFn::hash_pair(const Digest& a, const Digest& b) const {
  Poseidon254State s = {Bn254Fr::zero(), poseidon254_digest_to_elem(a),
                        poseidon254_digest_to_elem(b)};
  poseidon254_permute(s);
  return poseidon254_digest(s[0]);
}

Digest Poseidon254HashFn::hash_elem_slice(std::span<const Fp> elems) const {
  return hash_elements(elems.size(), [&](size_t i) { return elems[i].as_u32(); });
}

Digest Poseidon254HashFn::hash_ext_elem_slice(std::span<const FpExt> elems) const {
  return hash_elements(4 * elems.size(), [&](size_t i) { return elems[i / 4][i % 4].as_u32(); });
}

bool Poseidon254HashFn::digest_is_canonical(const Digest& d) const {
  return Bn254Fr::from_le_bytes(d.bytes()).has_value();
}

void Poseidon254Rng::mix(const Digest& d) {
  state_[1] += poseidon254_digest_to_elem(d);
  poseidon254_permute(state_);
}

uint32_t Poseidon254Rng::random_bits(uint32_t bits) {
  const uint64_t low = draw(state_)[0];
  return bits >= 32 ? static_cast<uint32_t>(low) : static_cast<uint32_t>(low & ((1u << bits) - 1));
}

Fp Poseidon254Rng::random_elem() {
  // The low 160 bits of the canonical value, reduced modulo p.
  const Bn254Fr::Limbs x = draw(state_);
  unsigned __int128 v = x[2] & 0xFFFFFFFF;
  v = ((v << 64) | x[1]) % Fp::kP;
  v = ((v << 64) | x[0]) % Fp::kP;
  return Fp(static_cast<uint32_t>(v));
}

FpExt Poseidon254Rng::random_ext_elem() {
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
