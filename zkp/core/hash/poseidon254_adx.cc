// The "poseidon_254" kernels on the mulx/adcx/adox Montgomery product and squaring; built
// with BMI2 and ADX enabled and entered only after the run-time check.
#include "zkp/core/hash/poseidon254_kernels.h"

#if defined(__x86_64__)
#include "core/mont256_adx.h"
#include "zkp/core/hash/poseidon254_rounds.h"
#endif

namespace ornix::poseidon254_detail {

#if defined(__x86_64__)
namespace {

// Out of line, as in the portable flavour: the rounds stay small enough to schedule well.
[[gnu::noinline]] Bn254Fr product(const Bn254Fr& a, const Bn254Fr& b) {
  return Bn254Fr::from_mont_limbs(mont256_adx::mul<Bn254FrParams>(a.mont_limbs(), b.mont_limbs()));
}
[[gnu::noinline]] Bn254Fr squared(const Bn254Fr& a) {
  return Bn254Fr::from_mont_limbs(mont256_adx::square<Bn254FrParams>(a.mont_limbs()));
}

struct AdxOps {
  static Bn254Fr mul(const Bn254Fr& a, const Bn254Fr& b) { return product(a, b); }
  static Bn254Fr square(const Bn254Fr& a) { return squared(a); }
};

using R = Rounds<AdxOps>;

}  // namespace

Kernels adx_kernels() {
  return {"adx", mont256_adx::cpu_has_mulx_adx(), &R::permute_one,
          &R::hash_rows_all, &R::hash_pairs_all};
}
#else
Kernels adx_kernels() { return {"adx", false, nullptr, nullptr, nullptr}; }
#endif

}  // namespace ornix::poseidon254_detail
