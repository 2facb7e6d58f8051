// The result of one guest run: its stored segments, journal, exit code, the assumptions it
// relied on, its pending Keccak requests and its cycle statistics.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binfmt/system_state.h"
#include "binfmt/wkpr_nonce.h"
#include "circuit-rv32im/execute/machine.h"
#include "core/digest.h"
#include "zkvm/claim/exit_code.h"
#include "zkvm/host/server/exec/keccak_request.h"
#include "zkvm/host/server/exec/segment_handle.h"
#include "zkvm/host/server/exec/syscall_state.h"
#include "zkvm/receipt/prove_info.h"
#include "zkvm/receipt/receipt.h"

namespace ornix {

// Host-call counts of a run by kind: "BigInt", "Poseidon2", "Read", "Sha2", "Terminate",
// "User", "Write".
struct EcallMetric {
  std::string name;
  uint64_t count = 0;
  uint64_t cycles = 0;
  bool operator==(const EcallMetric&) const = default;
};

// The seven records in kind order; the counters are left at zero.
std::vector<EcallMetric> collect_ecall_metrics(rv32im::EcallStats& stats);

// Called by a proving backend around the proof of every segment.
class SegmentHook {
 public:
  virtual ~SegmentHook() = default;
  virtual void before_segment(const Segment& segment) = 0;
  virtual void after_segment(const Segment& segment) = 0;
};

struct Session {
  std::vector<std::unique_ptr<SegmentHandle>> segments;  // handle i: segment i
  std::optional<Journal> journal;  // present when the guest ended with a non-zero output digest
  ExitCode exit_code;
  std::vector<AssumptionUsage> assumptions;
  std::vector<ProveKeccakRequest> pending_keccak_requests;
  std::vector<std::unique_ptr<SegmentHook>> segment_hooks;
  std::vector<EcallMetric> ecall_metrics;
  SyscallMetrics syscall_metrics{};
  std::optional<WkprNonce> work_nonce;
  Digest input_digest;
  uint64_t user_cycles = 0;
  uint64_t paging_cycles = 0;
  uint64_t reserved_cycles = 0;
  uint64_t total_cycles = 0;  // user + paging + reserved
  SystemState pre_state;
  SystemState post_state;  // zero root when Halted
};

// The statistics a proving backend reports of the session.
SessionStats session_stats(const Session& session);

}  // namespace ornix
