// The Keccak test guest (guest/keccak/) and its input: request batches of random states, the
// environment that runs it (one segment of po2 at most 16, Keccak proofs of po2 14), and the
// Keccak root assumption the run must register, written out per request count.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "zkvm/claim/claim_digest.h"
#include "zkvm/claim/known_ids.h"
#include "zkvm/host/server/exec/executor_env.h"
#include "zkvm/host/server/exec/zkvm_executor.h"
#include "zkvm/host/server/prove/session_claim.h"

namespace ornix::testing {

using Batches = std::vector<std::vector<KeccakState>>;

// The guest's container, empty when the riscv32 toolchain was missing at build time.
inline std::vector<uint8_t> keccak_guest() {
  std::ifstream f(ORNIX_KECCAK_GUEST, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// One batch per entry of `states`, of that many random states.
inline Batches batches_of(const std::vector<size_t>& states) {
  std::mt19937_64 rng(states.size());
  Batches out;
  for (size_t n : states) {
    out.emplace_back(n);
    for (KeccakState& s : out.back())
      for (uint64_t& lane : s) lane = rng();
  }
  return out;
}

// The guest's input: both control roots, then the count of batches and each batch (its count,
// then each state's lanes, low word first).
inline ExecutorEnv keccak_env(const Batches& batches, const Digest& keccak_root = *kBuiltinKeccakControlRoot) {
  ExecutorEnvBuilder b;
  auto put = [&b](uint32_t w) { EXPECT_TRUE(b.write(w).ok()); };
  for (uint32_t w : keccak_root.words) put(w);
  for (uint32_t w : kBuiltinRecursionControlRoot->words) put(w);
  put(static_cast<uint32_t>(batches.size()));
  for (const auto& batch : batches) {
    put(static_cast<uint32_t>(batch.size()));
    for (const KeccakState& s : batch)
      for (uint64_t lane : s) {
        put(static_cast<uint32_t>(lane));
        put(static_cast<uint32_t>(lane >> 32));
      }
  }
  b.env().segment_limit_po2 = 16;
  Result<ExecutorEnv> env = b.build();
  EXPECT_TRUE(env.ok());
  env->keccak_max_po2 = 14;
  return std::move(*env);
}

inline Result<Session> run_keccak_guest(const std::vector<uint8_t>& program, const Batches& batches,
                                        const Digest& keccak_root = *kBuiltinKeccakControlRoot) {
  ORNIX_ASSIGN_OR_RETURN(std::unique_ptr<ZkvmExecutor> executor,
                         ZkvmExecutor::create(keccak_env(batches, keccak_root), program));
  return executor->run();
}

// Request i's assumption under the Keccak control root.
inline Assumption keccak_leaf(const Batches& batches, size_t i) {
  return Assumption{keccak_claim_digest(ProveKeccakRequest{{}, 14, *kBuiltinKeccakControlRoot, batches[i]}),
                    *kBuiltinKeccakControlRoot};
}

inline Assumption united(const Assumption& a, const Assumption& b) { return union_assumption(a, b).value(); }

// The Keccak root assumption per request count: one union fewer than requests, in the shape of
// the mountain range.
inline Assumption expected_keccak_root(const Batches& batches) {
  auto l = [&](size_t i) { return keccak_leaf(batches, i); };
  switch (batches.size()) {
    case 1: return l(0);
    case 2: return united(l(1), l(0));
    case 3: return united(united(l(1), l(0)), l(2));
    default: return united(united(l(3), l(2)), united(l(1), l(0)));
  }
}

}  // namespace ornix::testing
