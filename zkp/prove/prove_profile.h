// Named profiling ranges of the prover. A range adds its wall time to the accumulator of its
// name while profiling is switched on, and costs one flag test otherwise. Ranges nest freely
// (an outer range includes its inner ones); they are opened by the prover's own thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ornix {

struct ProfileEntry {
  std::string name;
  double seconds = 0;
  uint64_t calls = 0;
};

class ProveProfile {
 public:
  // Starts a fresh profile: clears every accumulator and switches recording on.
  static void start();
  // Switches recording off and returns the accumulators in the order of their first use.
  static std::vector<ProfileEntry> stop();
  static bool enabled();
  static void add(const char* name, double seconds);
};

class ProfileRange {
 public:
  explicit ProfileRange(const char* name) : name_(ProveProfile::enabled() ? name : nullptr) {
    if (name_ != nullptr) start_ = std::chrono::steady_clock::now();
  }
  ~ProfileRange() {
    if (name_ != nullptr)
      ProveProfile::add(name_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
  }
  ProfileRange(const ProfileRange&) = delete;
  ProfileRange& operator=(const ProfileRange&) = delete;

 private:
  const char* name_;
  std::chrono::steady_clock::time_point start_;
};

// Names of the ranges that group the prover's work by kind; the benchmark reports them.
inline constexpr const char* kProfileNtt = "ntt";              // interpolation, LDE, bit reversal
inline constexpr const char* kProfilePoseidon2 = "merkle_hash";  // leaf rows and inner layers
inline constexpr const char* kProfileCommit = "commit_group";
inline constexpr const char* kProfileCheck = "check";          // constraint rows to tap values
inline constexpr const char* kProfileEvalCheck = "eval_check";
inline constexpr const char* kProfileEvalU = "eval_u";         // tap and check values at z
inline constexpr const char* kProfileDeep = "deep";            // combination and division
inline constexpr const char* kProfileQueries = "queries";
inline constexpr const char* kProfileFri = "fri";              // DEEP combination, FRI, queries

}  // namespace ornix
