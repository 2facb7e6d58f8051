// The "poseidon_254" constants. The round constants are derived with the Grain LFSR procedure
// of the Poseidon paper for a prime field, S-box x^alpha, n = 254, t = 3, R_F = 8, R_P = 42;
// the MDS matrix is the fixed one below.
#include <array>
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

using Matrix3 = std::array<Bn254Fr, 9>;  // row by row

Matrix3 times(const Matrix3& x, const Matrix3& y) {
  Matrix3 out{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j)
      for (size_t k = 0; k < 3; ++k) out[3 * i + j] += x[3 * i + k] * y[3 * k + j];
  return out;
}

// A partial round is x -> M S(x + c) with the S-box S on s0 only. The parts of c on s1 and s2
// pass S unchanged, so M (0, c1, c2) joins the next round's constants. Then, from the last
// partial round back, its matrix A (M at first) is split as A = A'' A' with
// A' = diag(1, B), B the lower right 2x2 block of A, and A'' = [[a, v], [w, I]]: A' fixes s0,
// so it commutes with S and with adding a constant to s0, and A' M becomes the matrix of the
// round before.
void derive_sparse_form(Poseidon254Constants& c) {
  const Matrix3& m = c.matrix;
  std::array<Bn254Fr, 3> carried{};
  for (size_t i = 0; i < kPoseidon254Partial; ++i) {
    const size_t r = kPoseidon254FullHalf + i;
    const Bn254Fr c1 = c.round[3 * r + 1] + carried[1], c2 = c.round[3 * r + 2] + carried[2];
    c.partial_round[i] = c.round[3 * r] + carried[0];
    for (size_t k = 0; k < 3; ++k) carried[k] = m[3 * k + 1] * c1 + m[3 * k + 2] * c2;
  }
  const size_t after = kPoseidon254FullHalf + kPoseidon254Partial;
  for (size_t k = 0; k < 3; ++k) c.round_after_partial[k] = c.round[3 * after + k] + carried[k];

  Matrix3 a = m;
  for (size_t i = kPoseidon254Partial; i-- > 0;) {
    const Bn254Fr det = a[4] * a[8] - a[5] * a[7];
    if (det.is_zero()) fatal("poseidon_254: a partial round's matrix has no sparse form");
    const Bn254Fr inv = det.inv();
    // (v1, v2) = (a1, a2) B^-1 with B^-1 = [[a8, -a5], [-a7, a4]] / det.
    c.sparse[i] = Poseidon254Sparse{a[0], (a[1] * a[8] - a[2] * a[7]) * inv, (a[2] * a[4] - a[1] * a[5]) * inv,
                                    a[3], a[6]};
    const Matrix3 fixing_s0 = {Bn254Fr::one(), Bn254Fr::zero(), Bn254Fr::zero(),
                               Bn254Fr::zero(), a[4],           a[5],
                               Bn254Fr::zero(), a[7],           a[8]};
    a = times(fixing_s0, m);
  }
  c.matrix_before_partial = a;
}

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
  derive_sparse_form(c);
  return c;
}

}  // namespace

const Poseidon254Constants& poseidon254_constants() {
  // A function-local static: built once, thread-safely, by the first caller.
  static const Poseidon254Constants constants = build();
  return constants;
}

}  // namespace ornix
