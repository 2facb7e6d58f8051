// The "poseidon_254" kernels on the portable Montgomery product.
#include "zkp/core/hash/poseidon254_kernels.h"
#include "zkp/core/hash/poseidon254_rounds.h"

namespace ornix::poseidon254_detail {
namespace {

// Out of line: inlined at every use, the product makes the rounds too large to schedule well.
[[gnu::noinline]] Bn254Fr product(const Bn254Fr& a, const Bn254Fr& b) { return a * b; }

struct PortableOps {
  static Bn254Fr mul(const Bn254Fr& a, const Bn254Fr& b) { return product(a, b); }
  static Bn254Fr square(const Bn254Fr& a) { return product(a, a); }
};

using R = Rounds<PortableOps>;

}  // namespace

Kernels portable_kernels() { return {"portable", true, &R::permute_one, &R::hash_rows_all, &R::hash_pairs_all}; }

}  // namespace ornix::poseidon254_detail
