// What the proving benchmarks measure around a proof: wall time, CPU use and minor page
// faults, the seconds of a named profiling range, the process's peak resident memory, and
// the commit bound (interpolation, low-degree extension and Merkle hashing of a matrix: the
// work no prover of those columns can avoid).
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "zkp/hal/cpu_hal.h"
#include "zkp/prove/merkle_tree_prover.h"
#include "zkp/prove/prove_profile.h"
#include "zkp/verify/fri_params.h"

namespace ornix {

inline double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

struct CpuUsage {
  int64_t minor_faults = 0;
  double user_s = 0, system_s = 0;
};

inline CpuUsage cpu_usage() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return {r.ru_minflt, secs(r.ru_utime), secs(r.ru_stime)};
}

inline double profiled(const std::vector<ProfileEntry>& entries, const char* name) {
  for (const ProfileEntry& e : entries)
    if (e.name == name) return e.seconds;
  return 0;
}

// The peak resident set of the process restarts from the current one (Linux clear_refs 5).
inline void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak resident set since the last reset, in bytes (VmHWM); 0 where it cannot be read.
inline int64_t peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return 0;
}

// Interpolation, coset shift, extension and Merkle tree of `columns` columns of 2^po2 rows.
inline double commit_bound(CpuHal& hal, size_t columns, size_t po2) {
  const size_t n = size_t(1) << po2;
  CpuBuffer<Fp> trace = hal.new_elem_buffer("data", columns * n);
  {
    auto w = trace.write_slice();
    for (size_t i = 0; i < w.size(); ++i) w[i] = Fp(static_cast<uint32_t>(i * 2654435761u % Fp::kP));
  }
  const auto start = std::chrono::steady_clock::now();
  CpuBuffer<Fp> coeffs = hal.new_elem_buffer("coeffs", columns * n);
  hal.copy_elems(coeffs, trace);
  hal.interpolate_rows(coeffs, columns);
  hal.coset_shift_rows(coeffs, columns);
  CpuBuffer<Fp> evaluated = hal.new_elem_buffer("evaluated", columns * kInvRate * n);
  hal.expand_evaluate_rows(evaluated, coeffs, columns);
  MerkleTreeProver tree(hal, evaluated, kInvRate * n, columns);
  benchmark::DoNotOptimize(tree.root());
  return seconds_since(start);
}

}  // namespace ornix
