// The STARK check of a recursion seal written once over a backend: with the native backend it
// computes on values, with the recorder it emits the same check as a recursion program.
//
// A backend B provides:
//   Val, Dig, State                       values, digests, Poseidon2 generator states
//   konst(FpExt), add, sub, mul, inv, eq  arithmetic in the extension; inv is checked, eq asserts
//   lane(v, k)                            element k of v as a base value
//   read_elems(n), read_ext(n), read_ext_elem_major(n), read_digests(n)   seal input
//   hash_pair(a, b), hash_elems(vals)     the suite's hash (base values)
//   rng_start(), permute(s, digest or null), state_lane(s, i)
//   position_bits(e, bits)                the low bits of a drawn element, LSB first, each 0 or 1
//   select(index, table), select_digest(index, table)   table entry at a computed index
//   swap(bit, a, b)                       (a, b) when bit is 0, (b, a) when it is 1
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "common/fatal.h"
#include "core/fp.h"
#include "core/fp_ext.h"
#include "zkp/core/ntt/roots_of_unity.h"
#include "zkp/verify/circuit_def.h"
#include "zkp/verify/fri_params.h"
#include "zkp/verify/merkle_params.h"
#include "zkp/verify/read_iop.h"
#include "circuit-recursion/gen/constraint_eval.h"

namespace ornix::recursion::gen {

inline size_t log2_of(size_t n) { return static_cast<size_t>(std::bit_width(n) - 1); }

// The Fiat-Shamir generator of the "poseidon2" suite over a backend.
template <class B>
class Transcript {
 public:
  using Val = typename B::Val;
  using Dig = typename B::Dig;

  explicit Transcript(B& b) : b_(b), state_(b.rng_start()) {}

  void mix(const Dig& d) {
    if (index_ != 0) {
      state_ = b_.permute(state_, nullptr);
      index_ = 0;
    }
    state_ = b_.permute(state_, &d);
  }
  Val elem() {
    if (index_ == kRate) {
      state_ = b_.permute(state_, nullptr);
      index_ = 0;
    }
    return b_.state_lane(state_, index_++);
  }
  Val ext_elem() {
    std::array<Val, 4> c;
    for (auto& v : c) v = elem();
    return b_.compose_ext(c);
  }
  // The low `bits` bits of the first of four draws.
  std::vector<Val> bits(size_t bits) {
    std::array<Val, 4> e;
    for (auto& v : e) v = elem();
    return b_.position_bits(e, bits);
  }

 private:
  static constexpr size_t kRate = 16;
  B& b_;
  typename B::State state_;
  size_t index_ = 0;
};

template <class B>
typename B::Val from_bits(B& b, std::span<const typename B::Val> bits) {
  typename B::Val v = b.konst(FpExt());
  for (size_t k = 0; k < bits.size(); ++k) v = b.add(v, b.mul(bits[k], b.konst(FpExt(Fp(1u << k)))));
  return v;
}

// base^(the integer of the bits), with base^(2^k) as constants.
template <class B>
typename B::Val pow_bits(B& b, Fp base, std::span<const typename B::Val> bits) {
  typename B::Val acc = b.konst(FpExt::one());
  Fp p = base;
  for (const auto& bit : bits) {
    // 1 + bit * (p - 1)
    acc = b.mul(acc, b.add(b.konst(FpExt::one()), b.mul(bit, b.konst(FpExt(p - Fp::one())))));
    p = p * p;
  }
  return acc;
}

template <class B>
typename B::Val pow_const(B& b, typename B::Val x, size_t e) {
  typename B::Val acc = b.konst(FpExt::one());
  for (size_t bit = std::bit_width(e); bit-- > 0;) {
    acc = b.mul(acc, acc);
    if ((e >> bit) & 1) acc = b.mul(acc, x);
  }
  return acc;
}

template <class B, class C>
typename B::Val horner(B& b, std::span<const C> coeffs, const typename B::Val& x) {
  typename B::Val acc = b.konst(FpExt());
  for (size_t i = coeffs.size(); i-- > 0;) acc = b.add(b.mul(acc, x), coeffs[i]);
  return acc;
}

// A Merkle commitment: the top layer read from the seal, its upper nodes hashed, the root mixed.
template <class B>
class MerkleCheck {
 public:
  using Val = typename B::Val;
  using Dig = typename B::Dig;

  MerkleCheck(B& b, Transcript<B>& t, size_t row_size, size_t row_width)
      : params_(MerkleTreeParams::make(row_size, row_width)) {
    const size_t tw = params_.top_width;
    top_ = b.read_digests(tw);
    if (tw == 1) {
      root_ = top_[0];
    } else {
      std::vector<std::optional<Dig>> upper(tw);
      auto node = [&](size_t n) -> const Dig& { return n >= tw ? top_[n - tw] : *upper[n]; };
      for (size_t n = tw - 1; n >= 1; --n) upper[n] = b.hash_pair(node(2 * n), node(2 * n + 1));
      root_ = *upper[1];
    }
    t.mix(root_);
  }

  const MerkleTreeParams& params() const { return params_; }
  const Dig& root() const { return root_; }

  // Authenticates the leaf digest of row `idx` (its layers low bits, LSB first).
  void verify(B& b, Dig leaf, std::span<const Val> idx_bits) const {
    const size_t levels = params_.layers - params_.top_depth;
    std::vector<Dig> siblings = b.read_digests(levels);
    for (size_t k = 0; k < levels; ++k) {
      auto [left, right] = b.swap(idx_bits[k], leaf, siblings[k]);
      leaf = b.hash_pair(left, right);
    }
    const Dig expected =
        params_.top_depth == 0
            ? top_[0]
            : b.select_digest(from_bits(b, idx_bits.subspan(levels, params_.top_depth)), std::span<const Dig>(top_));
    b.eq_digest(leaf, expected);
  }

 private:
  MerkleTreeParams params_;
  std::vector<Dig> top_;
  Dig root_;
};

// The 16 coefficients c[m] = sum_k e[k] w^(k m), w = `root` of order 16, by radix-2 steps.
template <class B>
std::array<typename B::Val, 16> dft_16(B& b, const std::array<typename B::Val, 16>& e, Fp root) {
  using Val = typename B::Val;
  std::array<Val, 16> a;
  for (size_t i = 0; i < 16; ++i) {
    const size_t r = ((i & 1) << 3) | ((i & 2) << 1) | ((i & 4) >> 1) | ((i & 8) >> 3);
    a[r] = e[i];
  }
  for (size_t len = 2; len <= 16; len *= 2) {
    const Fp wl = root.pow(16 / len);
    for (size_t i = 0; i < 16; i += len) {
      Fp w = Fp::one();
      for (size_t j = 0; j < len / 2; ++j) {
        const Val u = a[i + j];
        const Val v = b.mul(a[i + j + len / 2], b.konst(FpExt(w)));
        a[i + j] = b.add(u, v);
        a[i + j + len / 2] = b.sub(u, v);
        w = w * wl;
      }
    }
  }
  return a;
}

// What the check of a recursion seal leaves to its caller.
template <class B>
struct SealFacts {
  std::vector<typename B::Val> outputs;  // the 32 circuit outputs, base values
  typename B::Dig code_root;             // the control id of the program that made the seal
};

// The transcript of the circuit `def` at po2 `po2` (the seal's own po2 must equal it): outputs,
// the code, data and accumulation groups, the constraint check at the out-of-domain point,
// the DEEP combination and FRI.
template <class B>
SealFacts<B> check_seal(B& b, const CircuitDef& def, size_t po2) {
  using Val = typename B::Val;
  Transcript<B> t(b);
  auto k = [&](FpExt v) { return b.konst(v); };
  auto kf = [&](Fp v) { return b.konst(FpExt(v)); };

  for (const ProtocolInfo& info : {kProofSystemInfo, def.tag}) {
    const auto elems = protocol_info_encode(info);
    std::vector<Val> vals;
    for (Fp e : elems) vals.push_back(kf(e));
    t.mix(b.hash_elems(vals));
  }
  SealFacts<B> facts;
  std::vector<Val> head = b.read_elems(def.output_count + 1);
  t.mix(b.hash_elems(head));
  // The seal's po2 word is a plain integer; it must be the po2 this check was made for.
  b.eq(head[def.output_count], kf(Fp::from_raw(static_cast<uint32_t>(po2))));
  facts.outputs.assign(head.begin(), head.begin() + def.output_count);

  const TapTable& taps = *def.taps;
  const size_t size = size_t(1) << po2;
  const size_t domain_size = kInvRate * size;
  std::optional<MerkleCheck<B>> groups[3];
  groups[kRegisterGroupCode].emplace(b, t, domain_size, taps.group_width(kRegisterGroupCode));
  facts.code_root = groups[kRegisterGroupCode]->root();
  groups[kRegisterGroupData].emplace(b, t, domain_size, taps.group_width(kRegisterGroupData));
  std::vector<Val> mix;
  for (size_t i = 0; i < def.mix_size; ++i) mix.push_back(t.elem());
  groups[kRegisterGroupAccum].emplace(b, t, domain_size, taps.group_width(kRegisterGroupAccum));

  const Val constraint_mix = t.ext_elem();
  MerkleCheck<B> check_tree(b, t, domain_size, kCheckSize);
  const Val z = t.ext_elem();
  const Fp back_step = ROOTS_OF_UNITY[po2];
  const size_t tap_count = taps.tap_count();
  std::vector<Val> u = b.read_ext(tap_count + kCheckSize);
  t.mix(b.hash_ext_elems(u));

  std::vector<Val> eval_us;
  {
    size_t p = 0;
    taps.for_each_register([&](size_t first, const TapRecord& reg) {
      std::span<const Val> reg_coeffs(u.data() + p, reg.tap_count);
      for (size_t i = first; i < first + reg.tap_count; ++i) {
        const Val x = b.mul(z, kf(back_step.pow(taps.taps[i].back)));
        eval_us.push_back(horner(b, reg_coeffs, x));
      }
      p += reg.tap_count;
    });
  }

  const Val result = eval_constraints(b, *def.program, constraint_mix, eval_us, facts.outputs, mix);
  Val check = kf(Fp());
  Val z_pow = kf(Fp::one());
  for (size_t i = 0; i < 4; ++i) {
    Val part = kf(Fp());
    for (size_t c = 0; c < 4; ++c) {
      FpExt m;
      m[c] = Fp::one();
      part = b.add(part, b.mul(u[tap_count + kCheckPartOrder[i] + 4 * c], k(m)));
    }
    check = b.add(check, b.mul(z_pow, part));
    z_pow = b.mul(z_pow, z);
  }
  check = b.mul(check, b.sub(pow_const(b, b.mul(z, kf(Fp(3))), size), kf(Fp::one())));
  b.eq(check, result);

  // DEEP combination coefficients.
  const Val deep_mix = t.ext_elem();
  std::vector<Val> combo_coeffs(taps.combo_back_total + 1, kf(Fp()));
  std::vector<Val> tap_mix_pows, check_mix_pows;
  Val cur = kf(Fp::one());
  size_t p = 0;
  taps.for_each_register([&](size_t, const TapRecord& reg) {
    for (size_t j = 0; j < reg.tap_count; ++j) {
      Val& slot = combo_coeffs[taps.combo_starts[reg.combo] + j];
      slot = b.add(slot, b.mul(cur, u[p + j]));
    }
    tap_mix_pows.push_back(cur);
    cur = b.mul(cur, deep_mix);
    p += reg.tap_count;
  });
  for (size_t i = 0; i < kCheckSize; ++i) {
    combo_coeffs[taps.combo_back_total] = b.add(combo_coeffs[taps.combo_back_total], b.mul(cur, u[p]));
    ++p;
    check_mix_pows.push_back(cur);
    cur = b.mul(cur, deep_mix);
  }

  // FRI commit phase.
  struct Round {
    MerkleCheck<B> tree;
    size_t domain;
    Val mix;
  };
  std::vector<Round> rounds;
  size_t domain = domain_size, degree = size;
  while (degree > kFriMinDegree) {
    MerkleCheck<B> tree(b, t, domain / kFriFold, kFriFold * 4);
    const Val round_mix = t.ext_elem();
    rounds.push_back({std::move(tree), domain / kFriFold, round_mix});
    domain /= kFriFold;
    degree /= kFriFold;
  }
  std::vector<Val> final_coeffs = b.read_ext_elem_major(degree);
  t.mix(b.hash_ext_elem_major(final_coeffs));
  const Fp gen = ROOTS_OF_UNITY_INV[log2_of(domain_size)];
  const Fp final_gen = ROOTS_OF_UNITY_INV[log2_of(4 * degree)];

  std::vector<Val> z_backs;
  for (size_t i = 0; i < taps.combo_back_total; ++i) z_backs.push_back(b.mul(z, kf(back_step.pow(taps.combo_backs[i]))));
  const Val z4 = pow_const(b, z, 4);
  const size_t query_bits = log2_of(domain_size);
  for (size_t q = 0; q < kQueries; ++q) {
    std::vector<Val> bits = t.bits(query_bits);
    const Val x = pow_bits(b, gen, std::span<const Val>(bits));
    std::array<std::vector<Val>, 3> rows;
    for (size_t g = 0; g < 3; ++g) {
      rows[g] = b.read_elems(groups[g]->params().row_width);
      groups[g]->verify(b, b.hash_elems(rows[g]), bits);
    }
    std::vector<Val> check_row = b.read_elems(kCheckSize);
    check_tree.verify(b, b.hash_elems(check_row), bits);

    std::vector<Val> sums(taps.combo_count + 1, kf(Fp()));
    size_t reg_index = 0;
    taps.for_each_register([&](size_t, const TapRecord& reg) {
      sums[reg.combo] = b.add(sums[reg.combo], b.mul(tap_mix_pows[reg_index++], rows[reg.group][reg.offset]));
    });
    for (size_t i = 0; i < kCheckSize; ++i)
      sums[taps.combo_count] = b.add(sums[taps.combo_count], b.mul(check_mix_pows[i], check_row[i]));
    Val v = kf(Fp());
    for (size_t c = 0; c < taps.combo_count; ++c) {
      const size_t begin = taps.combo_starts[c], end = taps.combo_starts[c + 1];
      const Val num = b.sub(sums[c], horner(b, std::span<const Val>(combo_coeffs).subspan(begin, end - begin), x));
      Val den = kf(Fp::one());
      for (size_t i = begin; i < end; ++i) den = b.mul(den, b.sub(x, z_backs[i]));
      v = b.add(v, b.mul(num, b.inv(den)));
    }
    const Val check_num = b.sub(sums[taps.combo_count], combo_coeffs[taps.combo_back_total]);
    const Val check_den_inv = b.inv(b.sub(x, z4));
    v = b.add(v, b.mul(check_num, check_den_inv));

    // FRI folds: the row at pos mod domain, the slot from the bits above.
    std::span<const Val> pos(bits);
    for (const Round& round : rounds) {
      const size_t rbits = log2_of(round.domain);
      std::span<const Val> r_bits = pos.first(rbits);
      std::vector<Val> e = b.read_ext_elem_major(16);
      round.tree.verify(b, b.hash_ext_elem_major(e), r_bits);
      b.eq(b.select(from_bits(b, pos.subspan(rbits, kFriFoldPo2)), std::span<const Val>(e)), v);
      std::array<Val, 16> ea;
      for (size_t j = 0; j < 16; ++j) ea[j] = e[j];
      const std::array<Val, 16> c = dft_16(b, ea, ROOTS_OF_UNITY[kFriFoldPo2]);
      const Val root = pow_bits(b, ROOTS_OF_UNITY[log2_of(kFriFold * round.domain)], r_bits);
      const Val y = b.mul(round.mix, root);
      v = b.mul(horner(b, std::span<const Val>(c), y), kf(Fp(16).inv()));
      pos = r_bits;
    }
    const Val x_final = pow_bits(b, final_gen, pos);
    b.eq(horner(b, std::span<const Val>(final_coeffs), x_final), v);
  }
  return facts;
}

}  // namespace ornix::recursion::gen
