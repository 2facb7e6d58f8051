// The guests whose segments the witness tests run: the built-in guest and the test guests
// under guest/, each executed into segments with the syscalls it makes; and what the cycles
// of a preflight reach, as (major, minor) pairs.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "binfmt/program_binary.h"
#include "circuit-rv32im/tests/preflight_harness.h"

namespace ornix::rv32im::testing {

// A guest run cut into segments, or why it could not be made.
struct GuestSegments {
  std::string name;
  std::string missing = {};  // non-empty: the guest is not available (the text says why)
  ExecutedRun run = {};
};

inline constexpr uint32_t kLoopIters = 0x20000;  // the loop guest's iteration count word

// The built-in guest over `input_bytes` pattern bytes (byte i = i mod 251).
inline GuestSegments builtin_guest_segments(size_t input_bytes, uint32_t po2) {
  GuestSegments g{"built-in guest, " + std::to_string(input_bytes) + " bytes, po2 " + std::to_string(po2)};
  std::optional<std::vector<uint8_t>> bytes = builtin_guest_bytes();
  if (!bytes) {
    g.missing = "the built-in guest is not available";
    return g;
  }
  Result<ProgramBinary> binary = ProgramBinary::decode(*bytes);
  if (!binary.ok()) {
    g.missing = binary.error().to_string();
    return g;
  }
  Result<MemoryImage> image = binary->to_image();
  if (!image.ok()) {
    g.missing = image.error().to_string();
    return g;
  }
  std::vector<uint8_t> input(input_bytes);
  for (size_t i = 0; i < input.size(); ++i) input[i] = uint8_t(i % 251);
  GuestIo io(guest_stdin(input, sha256_hash_bytes(input)));
  g.run = execute_segments(*image, po2, &io.table);
  return g;
}

// Test guest `name` (guest/<name>.S); its host reads are served from a pattern input.
inline GuestSegments test_guest_segments(const std::string& name, uint32_t po2, uint32_t loop_iters = 0) {
  GuestSegments g{"test guest " + name + ", po2 " + std::to_string(po2)};
  std::optional<ImageBuilder> image = load_guest(name);
  if (!image) {
    g.missing = "the test guests were not built (clang and ld.lld)";
    return g;
  }
  if (loop_iters != 0) image->word(kLoopIters, loop_iters);
  std::vector<uint8_t> input(4096);
  for (size_t i = 0; i < input.size(); ++i) input[i] = uint8_t(i * 13 + 5);
  GuestIo io(input);
  g.run = execute_segments(image->build(), po2, &io.table);
  return g;
}

using MajorMinor = std::pair<int, int>;

inline std::set<MajorMinor> reached(const PreflightResult& r) {
  std::set<MajorMinor> out;
  for (const PreflightCycle& c : r.cycles) out.insert({c.major, c.minor});
  return out;
}

// Major groups of the Top step.
enum Major : int {
  kMisc0 = 0, kMisc1, kMisc2, kMul0, kDiv0, kMem0, kMem1, kControl0, kECall0, kPoseidon0, kPoseidon1, kSha0, kBigInt0,
};

// Every (major, minor) the cycles of a segment can have: the RV32IM instructions by their
// kind (major = kind / 8), then the states of the control, ecall and accelerator groups
// (state s below 48 is major 7 + s / 8, minor s % 8) that the preflight records.
inline std::set<MajorMinor> every_arm_minor() {
  std::set<MajorMinor> all;
  for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26,
                   27, 28, 29, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 48, 49, 50})
    all.insert({kind / 8, kind % 8});
  for (int state : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 21, 22, 23, 24, 25, 32, 33, 34, 35, 36,
                    40, 41})
    all.insert({7 + state / 8, state % 8});
  return all;
}

}  // namespace ornix::rv32im::testing
