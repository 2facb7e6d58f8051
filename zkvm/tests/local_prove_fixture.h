// Real proofs of the built-in guest through the local backend, shared by the fast and the
// proving-labelled tests: the guest's input for a byte string, and the composite receipt of
// a run at a chosen segment po2.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "binfmt/program_binary.h"
#include "zkp/core/hash/sha256.h"
#include "zkvm/host/server/exec/builtin_guest.h"
#include "zkvm/host/server/exec/executor_env.h"
#include "zkvm/host/server/exec/zkvm_executor.h"
#include "zkvm/host/server/prove/local_backend.h"

namespace ornix::testing {

// Byte i is i mod 251, as the command line's pattern.
inline std::vector<uint8_t> pattern_bytes(size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i % 251);
  return out;
}

// The built-in guest's input: the bytes, then their SHA-256; segments of at most 2^po2 cycles.
inline ExecutorEnv guest_env(const std::vector<uint8_t>& input, uint32_t po2) {
  ExecutorEnvBuilder b;
  EXPECT_TRUE(b.write(input).ok());
  EXPECT_TRUE(b.write(sha256_hash_bytes(input).bytes()).ok());
  b.env().segment_limit_po2 = po2;
  Result<ExecutorEnv> env = b.build();
  EXPECT_TRUE(env.ok());
  return std::move(*env);
}

inline Digest builtin_guest_image_id() {
  auto program = ProgramBinary::decode(builtin_guest_program());
  EXPECT_TRUE(program.ok());
  auto id = program->compute_image_id();
  EXPECT_TRUE(id.ok());
  return *id;
}

// The local backend's receipt of the built-in guest over `input` at segment po2 `po2`.
inline Result<ProveInfo> prove_guest(const std::vector<uint8_t>& input, uint32_t po2,
                                     ProverOpts opts = ProverOpts::default_opts()) {
  LocalProverBackend backend(std::move(opts));
  VerifierContext ctx = VerifierContext::default_context();
  ctx.dev_mode = false;
  return backend.prove_with_ctx(guest_env(input, po2), ctx, builtin_guest_program());
}

}  // namespace ornix::testing

namespace ornix::testing {

// The built-in guest over `input`, executed at segment po2 `po2` with its segments stored.
inline Result<Session> run_guest(const std::vector<uint8_t>& input, uint32_t po2) {
  ORNIX_ASSIGN_OR_RETURN(std::unique_ptr<ZkvmExecutor> executor,
                         ZkvmExecutor::create(guest_env(input, po2), builtin_guest_program()));
  return executor->run();
}

}  // namespace ornix::testing
