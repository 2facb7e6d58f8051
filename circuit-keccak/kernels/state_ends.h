// The rows at the ends of a batch: the first cycle (state 11) sets the SHA-256 initial
// value; the done rows (state 0) carry the final chaining value and publish it as the
// claim digest in global cells 0 to 15.
#pragma once

#include "circuit-keccak/kernels/components.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::circuit::keccak::cpu::step {

template <class C>
void state_0(C& c) {
  typename C::Val cv[16];
  for (size_t k = 0; k < 16; ++k) cv[k] = c.load(916 + k, 1);
  for (size_t k = 0; k < 16; ++k) c.global_store(k, cv[k]);
  comp::run_zero(c, 16, 900);
  comp::run(c, 916, cv, 16);
}

template <class C>
void state_11(C& c) {
  typename C::Val iv[16];
  for (size_t w = 0; w < 8; ++w) {
    iv[2 * w] = c.konst(kSha256Init[w] & 0xFFFF);
    iv[2 * w + 1] = c.konst(kSha256Init[w] >> 16);
  }
  comp::run_zero(c, 16, 900);
  comp::run(c, 916, iv, 16);
}

}  // namespace ornix::circuit::keccak::cpu::step
