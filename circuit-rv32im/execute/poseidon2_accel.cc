/*
 * Builds the Poseidon2 accelerator's start state from the ecall registers and holds its round
 * functions over the field Fp. The round constants are copied once, at compile time, into
 * canonical 32-bit form. Rounds run on 24 cells. A full round adds constants, applies x^7 to every
 * cell and mixes through the external layer. The partial rounds apply x^7 to cell 0 only and then
 * mix through the internal diagonal.
 */
#include "circuit-rv32im/execute/poseidon2_accel.h"

#include <string>
#include <utility>

#include "zkp/core/hash/poseidon2_constants.h"

namespace ornix::rv32im {

namespace {

constexpr uint64_t kP = Fp::kP;

// The constants in canonical form: full rounds 0-3 use rows 0-3, full rounds 4-7 rows 25-28.
struct CanonicalConstants {
  uint32_t full[8][24];
  uint32_t partial[kPoseidon2PartialRounds];
  uint32_t diag[24];
};

constexpr CanonicalConstants make_constants() {
  CanonicalConstants c{};
  for (size_t r = 0; r < 8; ++r) {
    // Rows below 4 feed the first four full rounds. Later full rounds skip the rows that belong to
    // the partial rounds.
    size_t row = r < 4 ? r : r + kPoseidon2PartialRounds;
    for (size_t j = 0; j < 24; ++j) c.full[r][j] = kPoseidon2RoundConstants[row][j].as_u32();
  }
  // A partial round adds a constant to cell 0 alone, so only the first column of each of its rows
  // is kept.
  for (size_t i = 0; i < kPoseidon2PartialRounds; ++i)
    c.partial[i] = kPoseidon2RoundConstants[kPoseidon2FullRoundsHalf + i][0].as_u32();
  for (size_t j = 0; j < 24; ++j) c.diag[j] = kPoseidon2InternalDiag[j].as_u32();
  return c;
}

constexpr CanonicalConstants kConstants = make_constants();

// Both factors are below 2^32, so their product fits in 64 bits before the reduction.
inline uint32_t mul(uint64_t a, uint64_t b) { return static_cast<uint32_t>(a * b % kP); }

inline uint32_t sbox(uint32_t x) {
  uint32_t x2 = mul(x, x);
  uint32_t x4 = mul(x2, x2);
  uint32_t x6 = mul(x2, x4);
  return mul(x, x6);
}

}  // namespace

Result<PoseidonAccelState> poseidon2_ecall_state(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
  // The pointer registers hold byte addresses, as for the SHA-256 ecall; the circuit proves the
  // accesses at the byte address divided by 4, so an unaligned pointer could never be proved.
  const std::pair<const char*, uint32_t> pointers[] = {{"a0", a0}, {"a1", a1}, {"a2", a2}};
  for (const auto& [name, value] : pointers) {
    if (value % 4 != 0) {
      return Error(std::string("Poseidon2 ecall: ") + name + " = " + hex_addr(value) +
                   " is not a multiple of 4");
    }
  }
  PoseidonAccelState st;
  // A zero a0 means there is no saved sponge state, so no state is loaded or stored back.
  st.state_present = a0 != 0 ? 1 : 0;
  st.state_address = a0 / 4;
  st.input_address = a1 / 4;
  st.output_address = a2 / 4;
  // a3 packs the block count in bits 0-15, check mode in bit 30 and element mode in bit 31. For
  // example, 0x80000002 gives 2 element-mode blocks whose result is written.
  st.blocks_left = a3 & 0xFFFF;
  st.check_mode = (a3 >> 30) & 1;
  st.element_mode = a3 >> 31;
  st.paging_kind = 0;
  st.substep = 0;
  st.flow_code = 1;
  st.next_cycle_state = P2_ENTRY;
  return st;
}

void poseidon2_external_layer(std::array<uint32_t, 24>& cells) {
  // Each chunk of four times the matrix with rows (5 7 1 3) (4 6 1 1) (1 3 5 7) (1 1 4 6),
  // then every chunk gets the element-wise sum of all six results added.
  uint64_t y[6][4];
  uint64_t t[4] = {0, 0, 0, 0};
  for (size_t g = 0; g < 6; ++g) {
    const uint64_t x0 = cells[4 * g], x1 = cells[4 * g + 1], x2 = cells[4 * g + 2],
                   x3 = cells[4 * g + 3];
    // Each cell is below 2^32, so a row sum stays below 16 × 2^32 and cannot overflow 64 bits.
    y[g][0] = (5 * x0 + 7 * x1 + x2 + 3 * x3) % kP;
    y[g][1] = (4 * x0 + 6 * x1 + x2 + x3) % kP;
    y[g][2] = (x0 + 3 * x1 + 5 * x2 + 7 * x3) % kP;
    y[g][3] = (x0 + x1 + 4 * x2 + 6 * x3) % kP;
    for (size_t k = 0; k < 4; ++k) t[k] += y[g][k];
  }
  for (size_t g = 0; g < 6; ++g)
    for (size_t k = 0; k < 4; ++k) cells[4 * g + k] = static_cast<uint32_t>((y[g][k] + t[k]) % kP);
}

void poseidon2_full_round(std::array<uint32_t, 24>& cells, uint32_t round) {
  const uint32_t* rc = kConstants.full[round];
  // The constant is added in 64 bits and reduced before the x^7 power, so inputs at or above kP
  // are also handled.
  for (size_t j = 0; j < 24; ++j) cells[j] = sbox(static_cast<uint32_t>((uint64_t{cells[j]} + rc[j]) % kP));
  poseidon2_external_layer(cells);
}

void poseidon2_partial_rounds(std::array<uint32_t, 24>& cells) {
  for (size_t i = 0; i < kPoseidon2PartialRounds; ++i) {
    cells[0] = sbox(static_cast<uint32_t>((uint64_t{cells[0]} + kConstants.partial[i]) % kP));
    uint64_t sum = 0;
    // Each cell is reduced before summing, since inputs may be any 32-bit value; 24 such terms
    // cannot overflow.
    for (uint32_t c : cells) sum += c % kP;
    sum %= kP;
    for (size_t j = 0; j < 24; ++j)
      cells[j] = static_cast<uint32_t>((sum + uint64_t{kConstants.diag[j]} * (cells[j] % kP)) % kP);
  }
}

Status ecall_poseidon2(Executor& e, PoseidonAccelState& st) {
  // Runs from the state's next_cycle_state until the machine returns to STATE_DECODE.
  return poseidon2_accel_run(e, st, STATE_DECODE);
}

}  // namespace ornix::rv32im
