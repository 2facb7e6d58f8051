// The "poseidon_254" constants. The round constants are derived with the Grain LFSR procedure
// of the Poseidon paper for a prime field, S-box x^alpha, n = 254, t = 3, R_F = 8, R_P = 42;
// the MDS matrix is the fixed one below.
#include <string_view>

#include "common/fatal.h"
#include "zkp/core/hash/poseidon254.h"

namespace ornix {
namespace {

constexpr std::string_view kMatrix[9] = {
    "1017023420312749934459631888016684831103661859468634146122522913463228918266",
    "4202690840311939897388485109889706482463055357734653156799117224889688752161",
    "3652883699933663193266146845129996570393662503709132891357947639536776420532",
    "7233748528128124088502224489025742672797230944400180271359847210035693908749",
    "4923546034019884502489587909962336981165992564156415634411859863408519801874",
    "5421573390662263544338021619711769416528875124357163999725140994413041443392",
    "10627066724067015316652745181519385171205666190177356149478133059870092683836",
    "5173418176910143312003315744533858560534061813808878967300644181097034998896",
    "3242101671879902378755777493421615650671562290095873775783342821028960288874",
};

// The 80-bit self-shrinking Grain LFSR: b(i+80) = b(i+62) ^ b(i+51) ^ b(i+38) ^ b(i+23) ^
// b(i+13) ^ b(i).
class GrainLfsr {
 public:
  GrainLfsr(unsigned field, unsigned sbox, unsigned n, unsigned t, unsigned full_rounds,
            unsigned partial_rounds) {
    size_t k = 0;
    auto push = [&](unsigned value, int width) {
      for (int i = width - 1; i >= 0; --i) bits_[k++] = (value >> i) & 1;
    };
    push(field, 2);
    push(sbox, 4);
    push(n, 12);
    push(t, 12);
    push(full_rounds, 10);
    push(partial_rounds, 10);
    while (k < 80) bits_[k++] = 1;
    for (int i = 0; i < 160; ++i) raw_bit();
  }

  // The output after the self-shrinking step: of each pair, the second bit when the first is 1.
  unsigned bit() {
    for (;;) {
      const unsigned keep = raw_bit();
      const unsigned value = raw_bit();
      if (keep) return value;
    }
  }

 private:
  unsigned raw_bit() {
    auto at = [&](size_t i) { return bits_[(head_ + i) % 80]; };
    const uint8_t b = at(62) ^ at(51) ^ at(38) ^ at(23) ^ at(13) ^ at(0);
    bits_[head_] = b;  // the oldest bit's slot becomes the newest
    head_ = (head_ + 1) % 80;
    return b;
  }

  uint8_t bits_[80] = {};
  size_t head_ = 0;
};

Poseidon254Constants build() {
  Poseidon254Constants c;
  GrainLfsr grain(/*field=*/1, /*sbox=*/0, /*n=*/254, /*t=*/3,
                  /*full_rounds=*/2 * kPoseidon254FullHalf,
                  /*partial_rounds=*/kPoseidon254Rounds - 2 * kPoseidon254FullHalf);
  for (auto& constant : c.round) {
    // 254 bits, most significant first; values not below r are drawn again.
    for (;;) {
      Bn254Fr::Limbs v{};
      for (int i = 253; i >= 0; --i) v[i / 64] |= uint64_t(grain.bit()) << (i % 64);
      if (auto x = Bn254Fr::from_canonical(v)) {
        constant = *x;
        break;
      }
    }
  }
  for (size_t i = 0; i < 9; ++i) {
    auto x = Bn254Fr::from_decimal(kMatrix[i]);
    if (!x) fatal("poseidon_254: a matrix constant does not parse");
    c.matrix[i] = *x;
  }
  return c;
}

}  // namespace

const Poseidon254Constants& poseidon254_constants() {
  // A function-local static: built once, thread-safely, by the first caller.
  static const Poseidon254Constants constants = build();
  return constants;
}

}  // namespace ornix
