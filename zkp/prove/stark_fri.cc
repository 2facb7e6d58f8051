// Second half of StarkProver::finalize: the DEEP combination of every committed column, FRI
// folding by 16 down to degree 256 and the answers to the query positions.
#include <string>
#include <vector>

#include "zkp/core/ntt/roots_of_unity.h"
#include "zkp/prove/prove_profile.h"
#include "zkp/prove/stark_prover.h"
#include "zkp/verify/fri_params.h"

namespace ornix {
namespace {

struct FriRound {
  CpuBuffer<Fp> out_coeffs;
  MerkleTreeProver merkle;
  size_t domain;
};

}  // namespace

// Combines every committed column into one polynomial. The combos buffer has combo_count + 1 rows
// of n extension coefficients, and the last row takes the check group. The published interpolants
// are subtracted, each row is divided at its opening points, and the rows are summed into four
// component planes.
CpuBuffer<Fp> StarkProver::deep_combination(const OodValues& ood, const FpExt& mix) {
  ProfileRange range(kProfileDeep);
  const size_t n = cycles_;
  const size_t combo_count = taps_.combo_count;
  const FpExt z = ood.z;
  // A tap at back b is opened at z times this root raised to b.
  const Fp back_one = ROOTS_OF_UNITY[po2_];

  // Every column, mixed by its power of mix into the combo of its register.
  CpuBuffer<FpExt> combos = hal_.new_ext_buffer("combos", (combo_count + 1) * n);
  FpExt cur = FpExt::one();
  std::vector<uint32_t> reg_sizes;
  std::vector<uint32_t> reg_combos;
  for (size_t g = 0; g < 3; ++g) {
    std::vector<uint32_t> which;
    // Each register's taps are contiguous and tap_count long, so this step visits only the first
    // tap of each register. reg_sizes and reg_combos collect one entry per register across all
    // three groups, in group order.
    for (size_t t = taps_.group_starts[g]; t < taps_.group_starts[g + 1]; t += taps_.taps[t].tap_count) {
      which.push_back(taps_.taps[t].combo);
      reg_sizes.push_back(taps_.taps[t].tap_count);
      reg_combos.push_back(taps_.taps[t].combo);
    }
    const PolyGroup& group = *groups_[g];
    auto which_buf = hal_.index_buffer_from_slice(which);
    hal_.mix_poly_coeffs(combos, cur, mix, group.coeffs, which_buf, group.count, n);
    cur *= mix.pow(group.count);
  }
  {
    // All kCheckSize check columns go into the extra combo at index combo_count.
    std::vector<uint32_t> which(kCheckSize, static_cast<uint32_t>(combo_count));
    auto which_buf = hal_.index_buffer_from_slice(which);
    hal_.mix_poly_coeffs(combos, cur, mix, ood.check_group->coeffs, which_buf, kCheckSize, n);
  }

  // Minus the published interpolants, then divided by the vanishing polynomial of each combo.
  hal_.combos_prepare(combos, ood.tap_coeffs, combo_count, n, reg_sizes, reg_combos, mix);
  std::vector<ComboPoints> points(combo_count + 1);
  for (size_t c = 0; c < combo_count; ++c) {
    points[c].index = c;
    // Each back in the combo's list gives one point, z·root^back.
    for (uint16_t back : taps_.combo(c)) points[c].points.push_back(z * FpExt(back_one.pow(back)));
  }
  points[combo_count].index = combo_count;
  // The check combo is opened at z^4 alone, matching the check values in tap_coeffs.
  points[combo_count].points.push_back(z.pow(4));
  hal_.combos_divide(combos, std::move(points), n);

  // The sum of the quotients, each component's coefficients bit-reversed for FRI.
  CpuBuffer<Fp> final_poly = hal_.new_elem_buffer("final_poly_coeffs", 4 * n);
  // The result holds n coefficients per component plane, 4·n elements in all.
  hal_.sum_ext_columns(final_poly, combos);
  ProfileRange ntt(kProfileNtt);
  hal_.bit_reverse_rows(final_poly, 4);
  return final_poly;
}

// Folds the DEEP polynomial and answers the queries. Each round's Merkle root enters the
// transcript before that round's folding challenge is drawn. The final coefficients are written
// and hashed before any query position is drawn.
void StarkProver::prove_fri(OodValues& ood) {
  ProfileRange range(kProfileFri);
  const FpExt mix = iop_.random_ext_elem();
  CpuBuffer<Fp> coeffs = deep_combination(ood, mix);

  // FRI commit phase.
  std::vector<FriRound> rounds;
  size_t d = cycles_;
  // This amounts to d > kFriMinDegree. For example, with cycles 2^20, a fold of 16 and a minimum
  // of 256, d runs 2^20, 2^16, 2^12 and stops at 2^8, which gives three rounds.
  while (kInvRate * d >= kInvRate * (kFriMinDegree + 1)) {
    // The coefficients are evaluated on a domain kInvRate times larger, across all four planes.
    CpuBuffer<Fp> evaluated = hal_.new_elem_buffer_for_overwrite("evaluated", 4 * kInvRate * d);
    {
      ProfileRange ntt(kProfileNtt);
      hal_.expand_evaluate_rows(evaluated, coeffs, 4);
    }
    MerkleTreeProver merkle(hal_, evaluated, d / kInvRate, kFriFold * 4);
    merkle.commit(iop_);
    const FpExt fold_mix = iop_.random_ext_elem();
    // Folding leaves d / kFriFold coefficients per plane.
    CpuBuffer<Fp> out = hal_.new_elem_buffer("out_coeffs", 4 * (d / kFriFold));
    hal_.fri_fold(out, coeffs, fold_mix);
    // The domain is kept for reducing query positions in that round.
    rounds.push_back(FriRound{out, std::move(merkle), kInvRate * d});
    coeffs = std::move(out);
    d /= kFriFold;
  }
  CpuBuffer<Fp> final_coeffs = hal_.new_elem_buffer("final_coeffs", 4 * d);
  hal_.copy_elems(final_coeffs, coeffs);
  // The last coefficients are written to the seal and hashed into the transcript, which fixes them
  // before the queries are drawn.
  hal_.bit_reverse_rows(final_coeffs, 4);
  {
    auto words = final_coeffs.read_slice();
    iop_.write_elems(words.span());
    iop_.commit(hash().hash_elem_slice(words.span()));
  }

  // Queries.
  ProfileRange query_range(kProfileQueries);
  // Query positions lie in [0, 2^(po2+2)).
  const uint32_t query_bits = static_cast<uint32_t>(po2_ + 2);
  for (size_t q = 0; q < kQueries; ++q) {
    size_t pos = iop_.random_bits(query_bits);
    // Every query opens the three register groups and the check group at the same position.
    for (size_t g = 0; g < 3; ++g) groups_[g]->merkle.prove(iop_, pos);
    ood.check_group->merkle.prove(iop_, pos);
    for (const FriRound& round : rounds) {
      // The reduction carries from round to round. For example, with a tree of 262144 rows,
      // position 300000 becomes 37856.
      pos %= round.domain / kFriFold;
      round.merkle.prove(iop_, pos);
    }
  }
  // The check group is released only after every query has been answered.
  ood.check_group.reset();
}

}  // namespace ornix
