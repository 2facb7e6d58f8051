// The fixed parameters of the proof system, shared by prover and verifier.
#pragma once

#include <cstddef>

namespace ornix {

inline constexpr size_t kMaxPo2 = 24;
inline constexpr size_t kInvRate = 4;           // evaluation domain = 4 x trace length
inline constexpr size_t kCheckSize = 16;        // base-field columns of the check polynomial
inline constexpr size_t kFriFold = 16;
inline constexpr size_t kFriFoldPo2 = 4;
inline constexpr size_t kFriMinDegree = 256;    // rounds continue while the degree is above this
inline constexpr size_t kQueries = 50;
inline constexpr size_t kCheckPartOrder[4] = {0, 2, 1, 3};

}  // namespace ornix
