/*
 * Summarizes a session: the ecall counters become named records, and the segment count and cycle
 * totals become its stats.
 */
#include "zkvm/host/server/exec/session.h"

namespace ornix {

std::vector<EcallMetric> collect_ecall_metrics(rv32im::EcallStats& stats) {
  static constexpr const char* kNames[rv32im::ECALL_KIND_COUNT] = {"BigInt", "Poseidon2", "Read", "Sha2",
                                                                   "Terminate", "User", "Write"};
  std::vector<EcallMetric> out;
  out.reserve(rv32im::ECALL_KIND_COUNT);
  // kNames is indexed by the same kind numbers as stats, so the two orders must agree; each
  // counter is reset right after it is read.
  for (size_t i = 0; i < rv32im::ECALL_KIND_COUNT; ++i) {
    out.push_back({kNames[i], stats[i].calls, stats[i].cycles});
    stats[i] = {};
  }
  return out;
}

SessionStats session_stats(const Session& s) {
  return {s.segments.size(), s.total_cycles, s.user_cycles, s.paging_cycles, s.reserved_cycles};
}

}  // namespace ornix
