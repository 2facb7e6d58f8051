// The Keccak preflight: for a batch of Keccak-f[1600] input states, every cycle of the
// circuit computed on the host (control state, round bits, state pieces and the running
// SHA-256 chaining value over every input and output state), as a pool of words and the
// records that scatter them into data columns 0..931.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/error.h"
#include "zkp/core/hash/keccak.h"

namespace ornix::circuit::keccak {

// The sizes of a batch: a first row, 196 rows per state, state-0 rows up to 2^po2.
inline constexpr uint32_t kMinPo2 = 14;
inline constexpr uint32_t kMaxPo2 = 18;
inline constexpr uint64_t kCyclesPerState = 196;
inline constexpr uint64_t batch_cycles(uint64_t states) { return 1 + kCyclesPerState * states; }
inline constexpr uint64_t batch_capacity(uint32_t po2) { return ((uint64_t{1} << po2) - 1) / kCyclesPerState; }

// Refuses what the circuit cannot prove: an empty batch, a po2 outside 14..18, more states
// than 2^po2 rows hold.
Status check_keccak_batch(size_t states, uint32_t po2);

// Value i of a record comes from pool word offset + i / (32 / bits), bits (i mod (32 /
// bits)) * bits upward, and goes to cell (row, column + i).
struct ScatterInfo {
  uint32_t offset;
  uint32_t row;
  uint16_t column;
  uint16_t count;
  uint32_t bits;
};

// Control states of the rows.
enum class RowKind : uint8_t {
  done = 0, load_state = 1, read_input = 2, store_state = 3, theta = 4, rho_pi_low = 5, rho_pi_high = 6,
  chi_iota_low = 7, chi_iota_high = 8, sha_rounds = 9, sha_block_end = 10, first = 11,
};

struct KeccakPreflight {
  std::vector<KeccakLanes> inputs;
  std::vector<uint32_t> pool;
  std::vector<ScatterInfo> scatter;
  uint32_t cycles = 0;
  std::vector<uint32_t> state_index;  // one per cycle

  // Appends one cycle: its control word and one-hot, five scatter records, its state index.
  void push_cycle(RowKind kind, uint8_t sub, uint8_t a, uint8_t b, uint32_t bits, uint32_t pieces, uint32_t sha,
                  uint32_t state_index);
  // Appends `n` words to the pool and returns where they start.
  uint32_t push_words(const uint32_t* words, size_t n);
};

// The batch run over 2^po2 cycles; refuses what check_keccak_batch refuses, before any of
// the preflight is built.
Result<KeccakPreflight> keccak_preflight(std::span<const KeccakLanes> states, uint32_t po2);

}  // namespace ornix::circuit::keccak
