// The memory root at the two ends of a segment: the first two cycles page in the nonce and
// the starting root and compare them with the host's global cells; the root store takes the
// final root's words and hands them to the host.
#pragma once

#include "circuit-rv32im/components/arms/arm_contract.h"
#include "circuit-rv32im/components/control_states.h"
#include "circuit-rv32im/components/globals.h"

namespace ornix::circuit::rv32im_v2::components {

// Word addresses of the nonce and of the digest of the Merkle root (node 1).
inline constexpr uint32_t kNonceAddr = 0x44000000;
inline constexpr uint32_t kRootAddr = 0x43FFFFF8;

namespace control_root_detail {

template <class X>
void compare(X& x, const std::array<ValU32Struct<ValOf<X>>, 8>& w, uint16_t base, const char* low_location,
             const char* high_location) {
  const auto g = global_U32x8(x, base);
  for (size_t i = 0; i < 8; ++i) {
    x.eqz(w[i].low - g[i].low, low_location);
    x.eqz(w[i].high - g[i].high, high_location);
  }
}

}  // namespace control_root_detail

// Cycle 0 pages in the nonce, cycle 1 the root, through the same eight page-in layouts
// (entries 10 i).
template <class X>
ArmOutput<X> exec_ControlLoadRootAndNonce(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii,
                                          Layout l) {
  using V = ValOf<X>;
  x.eqz(ii.state - x.konst(kLoadRootState), ORNIX_CONTROL_LOC(ControlLoadRootAndNonce, 23));
  const V one = x.konst(1);
  x.eqz(cycle * (one - cycle), ORNIX_CONTROL_LOC(ControlLoadRootAndNonce, 24));
  const V base = (one - cycle) * x.konst(kNonceAddr) + cycle * x.konst(kRootAddr);
  std::array<ValU32Struct<V>, 8> w;
  for (uint32_t i = 0; i < 8; ++i) w[i] = exec_MemoryPageIn(x, cycle, base + x.konst(i), l + 10 * i).data;
  const V state = mux(
      x, std::array<V, 2>{one - cycle, cycle},
      [&] {
        control_root_detail::compare(x, w, global_col::kNonce, ORNIX_CONTROL_LOC(ControlLoadRootAndNonce, 35),
                                     ORNIX_CONTROL_LOC(ControlLoadRootAndNonce, 36));
        return x.konst(kLoadRootState);
      },
      [&] {
        control_root_detail::compare(x, w, global_col::kStartRoot, ORNIX_CONTROL_LOC(ControlLoadRootAndNonce, 44),
                                     ORNIX_CONTROL_LOC(ControlLoadRootAndNonce, 45));
        return x.konst(kPagingState);
      });
  const V zero = x.konst(0);
  return arm_output(x, {zero, zero}, state, zero);
}

// The root's words as they stood before this cycle (entries 12 i), into the global cells.
template <class X>
ArmOutput<X> exec_ControlStoreRoot(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  x.eqz(ii.state - x.konst(kStoreRootState), ORNIX_CONTROL_LOC(ControlStoreRoot, 137));
  std::array<ValU32Struct<ValOf<X>>, 8> r;
  for (uint32_t i = 0; i < 8; ++i) r[i] = exec_MemoryUpdate(x, cycle, x.konst(kRootAddr + i), l + 12 * i).data;
  exec_GlobalDigestReg(x, r, global_col::kEndRoot);
  return arm_output_const(x, 0, kTableState, 0);
}

}  // namespace ornix::circuit::rv32im_v2::components
