// First half of StarkProver::finalize: the check polynomial, its commitment, the out-of-domain
// point and the published tap and check values.
#include <string>
#include <vector>

#include "common/fatal.h"
#include "zkp/core/ntt/roots_of_unity.h"
#include "zkp/prove/prove_profile.h"
#include "zkp/prove/stark_prover.h"
#include "zkp/verify/fri_params.h"

namespace ornix {

// The transcript order is poly_mix, the check commitment, z, then the published values and their
// hash. Reordering these steps changes the challenges the verifier derives.
StarkProver::OodValues StarkProver::prove_check(const CpuBuffer<Fp>& mix, const CpuBuffer<Fp>& global) {
  ProfileRange range(kProfileCheck);
  const size_t n = cycles_;
  const size_t domain = kInvRate * n;

  const FpExt poly_mix = iop_.random_ext_elem();
  // Four extension coordinates per point of the extended domain, the size eval_check demands.
  CpuBuffer<Fp> check = hal_.new_elem_buffer("check_poly", 4 * domain);
  std::array<const CpuBuffer<Fp>*, 3> evaluated{};
  for (size_t g = 0; g < 3; ++g) {
    if (!groups_[g]) fatal("register group " + std::string(kRegisterGroupNames[g]) + " was not committed");
    evaluated[g] = &groups_[g]->evaluated;
  }
  {
    ProfileRange eval(kProfileEvalCheck);
    circuit_.eval_check(check, evaluated, mix, global, poly_mix, po2_, n);
  }
  {
    ProfileRange ntt(kProfileNtt);
    // The four coordinate rows become coefficients. make then takes the same cells as kCheckSize
    // polynomials of n coefficients and fails if the product differs.
    hal_.interpolate_rows(check, 4);
  }
  OodValues ood;
  ood.check_group = PolyGroup::make(hal_, std::move(check), kCheckSize, n);
  ood.check_group->merkle.commit(iop_);

  const FpExt z = iop_.random_ext_elem();
  ood.z = z;
  if (po2_ > kMaxRootsLog) fatal("po2 " + std::to_string(po2_) + " is beyond the roots of unity");
  // A tap back rows earlier lies at z * back_one^back; for example, back 2 gives z * back_one^2.
  const Fp back_one = ROOTS_OF_UNITY[po2_];

  // Tap values: each group's taps at z * back_one^back, one batched evaluation per group.
  ProfileRange eval_range(kProfileEvalU);
  std::vector<FpExt> eval_u;
  std::vector<FpExt> xs_all;
  eval_u.reserve(taps_.tap_count());
  xs_all.reserve(taps_.tap_count());
  for (size_t g = 0; g < 3; ++g) {
    std::vector<uint32_t> which;
    std::vector<FpExt> xs;
    for (size_t t = taps_.group_starts[g]; t < taps_.group_starts[g + 1]; ++t) {
      which.push_back(taps_.taps[t].offset);
      xs.push_back(z * FpExt(back_one.pow(taps_.taps[t].back)));
    }
    // Skipping tapless groups keeps eval_u and xs_all in table order without gaps.
    if (which.empty()) continue;
    auto which_buf = hal_.index_buffer_from_slice(which);
    auto xs_buf = hal_.ext_buffer_from_slice(xs);
    auto out = hal_.new_ext_buffer("out", which.size());
    hal_.evaluate_rows_at(groups_[g]->coeffs, groups_[g]->count, which_buf, xs_buf, out);
    auto values = out.read_slice();
    eval_u.insert(eval_u.end(), values.begin(), values.end());
    xs_all.insert(xs_all.end(), xs.begin(), xs.end());
  }

  // Per register, the polynomial through its tap values.
  ood.tap_coeffs.assign(eval_u.size(), FpExt());
  // Each register's tap values are replaced in their own slots by the coefficients of the
  // polynomial through its points.
  taps_.for_each_register([&](size_t first, const TapRecord& reg) {
    const size_t s = reg.tap_count;
    std::span<const FpExt> xs(xs_all.data() + first, s);
    std::span<const FpExt> ys(eval_u.data() + first, s);
    std::vector<FpExt> c = interpolate_points(xs, ys);
    std::copy(c.begin(), c.end(), ood.tap_coeffs.begin() + first);
  });

  // The sixteen check columns at z^4.
  const FpExt z4 = z.pow(4);
  {
    std::vector<uint32_t> which(kCheckSize);
    for (size_t i = 0; i < kCheckSize; ++i) which[i] = static_cast<uint32_t>(i);
    std::vector<FpExt> xs(kCheckSize, z4);
    auto which_buf = hal_.index_buffer_from_slice(which);
    auto xs_buf = hal_.ext_buffer_from_slice(xs);
    auto out = hal_.new_ext_buffer("out", kCheckSize);
    hal_.evaluate_rows_at(ood.check_group->coeffs, kCheckSize, which_buf, xs_buf, out);
    auto values = out.read_slice();
    ood.tap_coeffs.insert(ood.tap_coeffs.end(), values.begin(), values.end());
  }

  iop_.write_ext_elems(ood.tap_coeffs);
  // Mixing in the hash makes every later challenge depend on all published values.
  iop_.commit(hash().hash_ext_elem_slice(ood.tap_coeffs));
  return ood;
}

}  // namespace ornix
