// Small value helpers shared by the row operations, over either mode's Val.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/fp.h"
#include "core/fp_ext.h"

namespace ornix::recursion {

template <class X>
using ValOf = typename X::Val;

// Components whose registers share data columns with other components' cells. In the
// verifier's program each component reads such a cell as its own register, once; the
// witness ignores views.
enum class CellView : uint32_t {
  kRow = 0,         // the row's own cells
  kPoseidonState,   // the Poseidon2 state, data 90..113, over the micro-op selector cells
  kSlotBefore,      // a micro-op slot's view of the aux cell of the slot before it
};

// Inner chains that stand under several conditions (constraint mode computes each once).
enum class SharedChain : size_t {
  kSortedNine,     // memory verification of micro and Poseidon2 load and output rows
  kCarry,          // Poseidon2 full and partial rows keep the sorted entry
  kSortedThree,    // the bitwise operations
  kSortedTwo,      // the SHA-256 rows
  kAccumNine,      // accumulation of micro and Poseidon2 load and output rows
  kAccumPass,      // Poseidon2 full and partial rows pass the product on
  kAccumBits,      // the bitwise operations
  kAccumSha,       // the SHA-256 rows
  kGroupOneHot,    // Poseidon2 load and output group selectors
  kShaBits,        // the bits of the SHA-256 rows
  kCount,
};

template <class X>
using Ext = std::array<ValOf<X>, 4>;

// m · v; a factor of 1 is v itself, no product.
template <class X>
ValOf<X> scaled(X& x, uint32_t m, const ValOf<X>& v) {
  return m == 1 ? v : x.konst(m) * v;
}

// term(0) + term(1) + ... + term(n - 1), in that order (n at least 1).
template <class X, class Term>
ValOf<X> sum_of(size_t n, Term&& term) {
  ValOf<X> s = term(size_t{0});
  for (size_t k = 1; k < n; ++k) s = s + term(k);
  return s;
}

// The product in Fp[x]/(x^4 + 11).
template <class X>
Ext<X> ext_mul(X& x, const Ext<X>& f, const Ext<X>& g) {
  const ValOf<X> nbeta = x.konst_fp(-Fp(11));
  return {f[0] * g[0] + (f[1] * g[3] + f[2] * g[2] + f[3] * g[1]) * nbeta,
          f[0] * g[1] + f[1] * g[0] + (f[2] * g[3] + f[3] * g[2]) * nbeta,
          f[0] * g[2] + f[1] * g[1] + f[2] * g[0] + f[3] * g[3] * nbeta,
          f[0] * g[3] + f[1] * g[2] + f[2] * g[1] + f[3] * g[0]};
}

// Operand lanes read from memory at address addr (the cells the memory argument binds),
// then the entry's address, constrained to addr.
template <class X>
Ext<X> read_entry(X& x, size_t col, const ValOf<X>& addr) {
  const FpExt v = x.wom_read(addr);
  Ext<X> lanes;
  for (size_t i = 0; i < 4; ++i) lanes[i] = x.nondet(col + 1 + i, v[i]);
  x.reg(col, addr);
  return lanes;
}

// Bit k of the canonical value of a witness value (0 in constraint mode).
inline Fp bit_of(Fp v, size_t k) { return Fp((v.as_u32() >> k) & 1u); }

inline FpExt to_ext(const std::array<Fp, 4>& v) { return FpExt(v[0], v[1], v[2], v[3]); }

}  // namespace ornix::recursion
