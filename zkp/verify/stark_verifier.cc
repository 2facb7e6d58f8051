/*
 * Checks a STARK seal by replaying the prover's transcript: the tags, outputs and size, the
 * register-group commitments, a constraint check at a random point z, then DEEP-FRI with per-query
 * Merkle openings. StarkVerifier holds the transcript, the trace size from read_outputs and the
 * three group trees. verify needs all three trees, and verify_seal fixes the call order. Every
 * read and draw must match the prover's order, or each later challenge differs.
 */
#include "zkp/verify/stark_verifier.h"

#include <bit>
#include <string>

#include "common/fatal.h"
#include "zkp/core/ntt/ntt.h"
#include "zkp/core/ntt/roots_of_unity.h"
#include "zkp/verify/fri_params.h"
#include "zkp/verify/poly_eval.h"

namespace ornix {
namespace {

// Assumes n is a power of two; 1024 gives 10.
size_t log2_exact(size_t n) { return static_cast<size_t>(std::bit_width(n) - 1); }

FpExt monomial(size_t c) {
  FpExt m;
  m[c] = Fp::one();
  return m;
}

// One FRI fold: the folded layer's tree, that tree's row count, and the challenge drawn after
// committing it.
struct FriRound {
  MerkleTreeVerifier tree;
  size_t domain;
  FpExt mix;
};

// Coefficients of the polynomial of degree below 16 whose value at w_4^k is e[k].
void interpolate_16(std::array<FpExt, 16>& e) {
  // After the kernel and the 1/16 scaling, entry i moves to the index with its four bits reversed:
  // 3 (0011) goes to 12 (1100), and 6 (0110) stays.
  ntt_interpolate_kernel(std::span<FpExt>(e));
  const Fp inv16 = Fp(16).inv();
  for (auto& v : e) v *= inv16;
  std::array<FpExt, 16> out;
  for (size_t i = 0; i < 16; ++i) {
    size_t r = ((i & 1) << 3) | ((i & 2) << 1) | ((i & 4) >> 1) | ((i & 8) >> 3);
    out[r] = e[i];
  }
  e = out;
}

}  // namespace

// The proof-system tag goes in before the circuit tag, each as 16 elements hashed to one digest.
void StarkVerifier::absorb_infos() {
  for (const ProtocolInfo& info : {kProofSystemInfo, circuit_.tag}) {
    auto elems = protocol_info_encode(info);
    iop_.commit(hash().hash_elem_slice(elems));
  }
}

// Word k is po2, and the hash of all k + 1 words is mixed before po2 is checked. po2 = 20 gives
// size_ = 1,048,576; anything above 24 is rejected.
VerifyResult<std::span<const Fp>> StarkVerifier::read_outputs(size_t k) {
  auto words = iop_.read_elems(k + 1);
  if (!words.ok()) return words.error();
  iop_.commit(hash().hash_elem_slice(*words));
  const uint32_t po2 = (*words)[k].raw();  // a plain integer, not a Montgomery word
  if (po2 > kMaxPo2) return VerificationError::invalid_receipt_format();
  po2_ = po2;
  size_ = size_t(1) << po2;
  return words->first(k);
}

// Each group can be committed only once, and a repeat is a format error. The tree has one row per
// point of the 4x domain and takes its width from the tap table.
VerifyResult<Digest> StarkVerifier::open_group(size_t g) {
  if (groups_[g].has_value()) return VerificationError::invalid_receipt_format();
  auto tree = MerkleTreeVerifier::create(iop_, hash(), kInvRate * size_, circuit_.taps->group_width(g));
  if (!tree.ok()) return tree.error();
  groups_[g] = std::move(*tree);
  return groups_[g]->root();
}

// Draws n elements from the transcript generator and reads no seal words.
std::vector<Fp> StarkVerifier::read_iop_words(size_t n) {
  std::vector<Fp> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(iop_.random_elem());
  return out;
}

VerifyResult<void> StarkVerifier::verify(std::span<const Fp> outputs, std::span<const Fp> mix) {
  const TapTable& taps = *circuit_.taps;
  // A group left unopened breaks the required call order and is fatal, not a verification error.
  for (size_t g = 0; g < 3; ++g) {
    if (!groups_[g])
      fatal("Missing merkle verifier for reg group " + std::to_string(g) + " (" +
            std::string(kRegisterGroupNames[g]) + ")");
  }
  const size_t domain_size = kInvRate * size_;

  // Constraint check at the out-of-domain point z.
  const FpExt constraint_mix = iop_.random_ext_elem();
  auto check_tree = MerkleTreeVerifier::create(iop_, hash(), domain_size, kCheckSize);
  if (!check_tree.ok()) return check_tree.error();
  const FpExt z = iop_.random_ext_elem();
  const Fp back_step = ROOTS_OF_UNITY[po2_];
  const size_t tap_count = taps.tap_count();
  // u holds each register's tap coefficients in walk order, followed by the 16 check coefficients;
  // their hash is mixed before deep_mix is drawn.
  auto coeffs = iop_.read_ext_elems(tap_count + kCheckSize);
  if (!coeffs.ok()) return coeffs.error();
  const std::span<const FpExt> u = *coeffs;
  iop_.commit(hash().hash_ext_elem_slice(u));

  std::vector<FpExt> eval_us;
  eval_us.reserve(tap_count);
  {
    size_t p = 0;
    // Each register's slice of u is one polynomial, evaluated at z times back_step raised to each
    // tap's back. A register with backs 0 and 1 gives its values at z and at z * back_step, so
    // eval_us follows tap order.
    taps.for_each_register([&](size_t first, const TapRecord& reg) {
      auto reg_coeffs = u.subspan(p, reg.tap_count);
      for (size_t t = first; t < first + reg.tap_count; ++t) {
        FpExt x = z * back_step.pow(taps.taps[t].back);
        eval_us.push_back(poly_eval(reg_coeffs, x));
      }
      p += reg.tap_count;
    });
  }
  if (eval_us.size() != tap_count) fatal("Miscalculated capacity for eval_us");

  const FpExt result = poly_ext_eval(*circuit_.program, constraint_mix, eval_us, outputs, mix).total;
  FpExt check;
  FpExt z_pow = FpExt::one();
  // Part i takes coefficients kCheckPartOrder[i] + 4c as component c of one extension element; for
  // i = 1 these are indices 2, 6, 10 and 14. The parts are summed with powers of z and scaled by
  // (3z)^size - 1, and the result must equal the program's total.
  for (size_t i = 0; i < 4; ++i) {
    FpExt part;
    for (size_t c = 0; c < 4; ++c) part += u[tap_count + kCheckPartOrder[i] + 4 * c] * monomial(c);
    check += z_pow * part;
    z_pow *= z;
  }
  check *= (z * Fp(3)).pow(size_) - FpExt::one();
  if (check != result) return VerificationError::proof_invalid();

  // DEEP combination coefficients.
  const FpExt deep_mix = iop_.random_ext_elem();
  std::vector<FpExt> combo_coeffs(taps.combo_back_total + 1);
  std::vector<FpExt> tap_mix_pows;
  tap_mix_pows.reserve(taps.register_count);
  std::vector<FpExt> check_mix_pows;
  check_mix_pows.reserve(kCheckSize);
  // Powers of deep_mix go one per register in walk order, then one per check column: with 3
  // registers the registers get 1, m and m^2, and the check columns get m^3 to m^18. Each
  // register's coefficients, scaled by its power, build up its combo's slice, and all check
  // coefficients share the last slot.
  FpExt cur = FpExt::one();
  size_t p = 0;
  taps.for_each_register([&](size_t, const TapRecord& reg) {
    for (size_t j = 0; j < reg.tap_count; ++j) combo_coeffs[taps.combo_starts[reg.combo] + j] += cur * u[p + j];
    tap_mix_pows.push_back(cur);
    cur *= deep_mix;
    p += reg.tap_count;
  });
  if (tap_mix_pows.size() != taps.register_count) fatal("Miscalculated capacity for tap_mix_pows");
  for (size_t i = 0; i < kCheckSize; ++i) {
    combo_coeffs[taps.combo_back_total] += cur * u[p];
    ++p;
    check_mix_pows.push_back(cur);
    cur *= deep_mix;
  }

  // FRI commit phase.
  size_t domain = domain_size;
  size_t degree = size_;
  const Fp gen = ROOTS_OF_UNITY_INV[log2_exact(domain)];
  // Size 2^20 allows 14 rounds. The loop then uses 3, since degree falls 2^20 to 2^16 to 2^12 to
  // 256.
  const size_t max_rounds = static_cast<size_t>(std::bit_width((size_ + 63) / 64 - 1));
  std::vector<FriRound> rounds;
  rounds.reserve(max_rounds);
  // Each round commits a tree of domain/16 rows, each holding 16 extension values as 64 base
  // columns, and draws its mix after that commitment.
  while (degree > kFriMinDegree) {
    if (rounds.size() == max_rounds)
      fatal("Did not allocate enough rounds; needed " + std::to_string(rounds.size() + 1) + " for degree " +
            std::to_string(size_) + " but only allocated " + std::to_string(max_rounds));
    auto tree = MerkleTreeVerifier::create(iop_, hash(), domain / kFriFold, kFriFold * 4);
    if (!tree.ok()) return tree.error();
    FpExt round_mix = iop_.random_ext_elem();
    rounds.push_back({std::move(*tree), domain / kFriFold, round_mix});
    domain /= kFriFold;
    degree /= kFriFold;
  }
  // The final polynomial is stored by component: component c of coefficient j is word c * degree +
  // j.
  auto final_words = iop_.read_elems(4 * degree);
  if (!final_words.ok()) return final_words.error();
  iop_.commit(hash().hash_elem_slice(*final_words));
  std::vector<FpExt> final_coeffs(degree);
  for (size_t j = 0; j < degree; ++j)
    final_coeffs[j] = FpExt((*final_words)[j], (*final_words)[degree + j], (*final_words)[2 * degree + j],
                            (*final_words)[3 * degree + j]);
  const Fp final_gen = ROOTS_OF_UNITY_INV[log2_exact(4 * degree)];

  // Inverse denominators of each combo depend on x; the z-shifts are fixed.
  std::vector<FpExt> z_backs(taps.combo_back_total);
  for (size_t i = 0; i < taps.combo_back_total; ++i) z_backs[i] = z * back_step.pow(taps.combo_backs[i]);
  const FpExt z4 = z.pow(4);
  std::vector<FpExt> sums(taps.combo_count + 1);

  // Each query picks a position in the full domain, so size 2^20 gives 22 bits.
  const uint32_t query_bits = static_cast<uint32_t>(log2_exact(domain_size));
  for (size_t q = 0; q < kQueries; ++q) {
    size_t pos = iop_.random_bits(query_bits);
    const Fp x = gen.pow(pos);
    std::array<std::span<const Fp>, 3> rows;
    // Openings are read in this order: accum, code, data, then the check tree, then one row per
    // FRI round.
    for (size_t g = 0; g < 3; ++g) {
      auto row = groups_[g]->verify(iop_, hash(), pos);
      if (!row.ok()) return row.error();
      rows[g] = *row;
    }
    auto check_row = check_tree->verify(iop_, hash(), pos);
    if (!check_row.ok()) return check_row.error();

    // DEEP combination at x.
    std::fill(sums.begin(), sums.end(), FpExt());
    size_t reg_index = 0;
    taps.for_each_register([&](size_t, const TapRecord& reg) {
      sums[reg.combo] += tap_mix_pows[reg_index++] * rows[reg.group][reg.offset];
    });
    for (size_t i = 0; i < kCheckSize; ++i) sums[taps.combo_count] += check_mix_pows[i] * (*check_row)[i];
    FpExt v;
    for (size_t c = 0; c < taps.combo_count; ++c) {
      const size_t begin = taps.combo_starts[c], end = taps.combo_starts[c + 1];
      FpExt num = sums[c] - poly_eval(std::span<const FpExt>(combo_coeffs).subspan(begin, end - begin), FpExt(x));
      FpExt den = FpExt::one();
      for (size_t b = begin; b < end; ++b) den *= FpExt(x) - z_backs[b];
      v += num * den.inv();
    }
    v += (sums[taps.combo_count] - combo_coeffs[taps.combo_back_total]) * (FpExt(x) - z4).inv();

    // FRI folds.
    for (const FriRound& round : rounds) {
      const size_t slot = pos / round.domain;
      const size_t r = pos % round.domain;
      auto row = round.tree.verify(iop_, hash(), r);
      if (!row.ok()) return row.error();
      std::array<FpExt, 16> e;
      for (size_t j = 0; j < 16; ++j) e[j] = FpExt((*row)[j], (*row)[16 + j], (*row)[32 + j], (*row)[48 + j]);
      if (e[slot] != v) return VerificationError::proof_invalid();
      interpolate_16(e);
      const Fp root = ROOTS_OF_UNITY[log2_exact(kFriFold * round.domain)].pow(r);
      v = poly_eval(std::span<const FpExt>(e), round.mix * root);
      pos = r;
    }
    const Fp x_final = final_gen.pow(pos);
    if (poly_eval(std::span<const FpExt>(final_coeffs), FpExt(x_final)) != v) return VerificationError::proof_invalid();
  }
  return {};
}

VerifyResult<void> verify_seal(const CircuitDef& circuit, const HashSuite& suite, std::span<const uint32_t> seal) {
  StarkVerifier v(circuit, suite, seal);
  v.absorb_infos();
  auto outputs = v.read_outputs(circuit.output_count);
  if (!outputs.ok()) return outputs.error();
  // Code and data are committed before the mix is drawn, and accum after it, so accum's commitment
  // can depend on the mix.
  for (size_t g : {kRegisterGroupCode, kRegisterGroupData}) {
    auto root = v.open_group(g);
    if (!root.ok()) return root.error();
  }
  const std::vector<Fp> mix = v.read_iop_words(circuit.mix_size);
  auto accum = v.open_group(kRegisterGroupAccum);
  if (!accum.ok()) return accum.error();
  auto checked = v.verify(*outputs, mix);
  if (!checked.ok()) return checked.error();
  // A seal with words left over after every query is rejected.
  if (v.iop().remaining() != 0) return VerificationError::invalid_receipt_format();
  return {};
}

}  // namespace ornix
