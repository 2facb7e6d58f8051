// Helpers that the fixture's functions always inline, one inside the other.
#pragma once

static inline __attribute__((always_inline)) unsigned fx_mix(unsigned x) {
  return (x * 2654435761u) ^ (x >> 13);
}

static inline __attribute__((always_inline)) unsigned fx_mix_pair(unsigned x) {
  return fx_mix(x) + fx_mix(x ^ 0x5bd1e995u);  // @mix-call
}
