// The Poseidon2 accelerator (machine ecall 3): a Poseidon2 sponge over guest memory, run as
// a state machine whose steps are circuit cycles. The same routine serves the executor (it
// counts the cycles) and the preflight (it records each cycle with a copy of the state); the
// preflight builder also drives it to hash pages and Merkle nodes when it pages a segment.
//
// The permutation works on canonical field values, with the constants of the "poseidon2"
// suite; one block gives the same values as poseidon2_permute in canonical form.
#pragma once

#include <array>
#include <cstdint>

#include "circuit-rv32im/execute/ecall_host.h"
#include "circuit-rv32im/execute/memory_map.h"
#include "common/error.h"

namespace ornix::rv32im {

// The accelerator's state; the preflight keeps a copy of it for every cycle.
struct PoseidonAccelState {
  uint32_t state_present = 0;   // 1: an 8-word sponge state is loaded and stored back
  uint32_t state_address = 0;   // word address of the sponge state
  uint32_t output_address = 0;  // word address of the 8-word result
  uint32_t element_mode = 0;    // 1: 16 field-element words a block; 0: 8 packed words
  uint32_t check_mode = 0;      // 1: compare the result with memory; 0: write it
  uint32_t paging_kind = 0;     // 0 ecall, 1 paging in, 2 paging out; carried only
  uint32_t substep = 0;         // half in P2LoadInput, round in P2FullRound
  uint32_t input_address = 0;   // word address of the next input word
  uint32_t blocks_left = 0;
  uint32_t flow_code = 0;  // 1 for the ecall; carried only
  std::array<uint32_t, 24> cells{};
  std::array<uint32_t, 4> check_value{};  // left zero here
  uint8_t next_cycle_state = 0;
};

// Cycle states of the accelerator.
inline constexpr uint8_t P2_ENTRY = 16;
inline constexpr uint8_t P2_LOAD_STATE = 17;
inline constexpr uint8_t P2_LOAD_INPUT = 18;
inline constexpr uint8_t P2_OUTPUT = 21;
inline constexpr uint8_t P2_PAGING = 22;
inline constexpr uint8_t P2_STORE_STATE = 23;
inline constexpr uint8_t P2_FULL_ROUND = 24;
inline constexpr uint8_t P2_PARTIAL_ROUNDS = 25;

// The state the ecall dispatch builds from the machine registers a0 to a3; a0 to a2 are byte
// addresses (a0 = 0: no saved state) and must be multiples of 4.
Result<PoseidonAccelState> poseidon2_ecall_state(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3);

// The round routines, on canonical values (inputs may be any 32-bit value).
void poseidon2_external_layer(std::array<uint32_t, 24>& cells);
void poseidon2_full_round(std::array<uint32_t, 24>& cells, uint32_t round);  // round 0..7
void poseidon2_partial_rounds(std::array<uint32_t, 24>& cells);

// The executor's cycle hook: one user cycle on the Poseidon2 statistic.
inline void close_poseidon_cycle(Executor& e, uint8_t /*state*/, const PoseidonAccelState&) {
  count_accel_cycle(e, EcallKind::Poseidon2);
}

// Runs the machine from the state's next_cycle_state to `final_state`.
//   cycles of one run: 2 + 2S + N(10 + E), S = state_present, N = blocks, E = element_mode.
template <class H>
Status poseidon2_accel_run(H& h, PoseidonAccelState& st, uint8_t final_state) {
  auto close = [&](uint8_t s, uint8_t next, uint32_t substep) {
    st.next_cycle_state = next;
    st.substep = substep;
    close_poseidon_cycle(h, s, st);
  };
  uint8_t s = st.next_cycle_state;
  if (st.state_present == 1) {
    close(s, P2_LOAD_STATE, 0);
    for (uint32_t i = 0; i < 8; ++i) {
      ORNIX_ASSIGN_OR_RETURN(st.cells[16 + i], h.load_word(st.state_address + i));
    }
    s = P2_LOAD_STATE;
  }
  while (st.blocks_left != 0) {
    close(s, P2_LOAD_INPUT, 0);
    if (st.element_mode != 0) {
      for (uint32_t i = 0; i < 8; ++i) {
        ORNIX_ASSIGN_OR_RETURN(st.cells[i], h.load_word(st.input_address + i));
      }
      st.input_address += 8;
      close(P2_LOAD_INPUT, P2_LOAD_INPUT, 1);
      for (uint32_t i = 0; i < 8; ++i) {
        ORNIX_ASSIGN_OR_RETURN(st.cells[8 + i], h.load_word(st.input_address + i));
      }
      st.input_address += 8;
    } else {
      for (uint32_t i = 0; i < 8; ++i) {
        ORNIX_ASSIGN_OR_RETURN(uint32_t w, h.load_word(st.input_address + i));
        st.cells[2 * i] = w & 0xFFFF;
        st.cells[2 * i + 1] = w >> 16;
      }
      st.input_address += 8;
    }
    poseidon2_external_layer(st.cells);
    close(P2_LOAD_INPUT, P2_FULL_ROUND, 0);
    for (uint32_t r = 0; r < 3; ++r) {
      poseidon2_full_round(st.cells, r);
      close(P2_FULL_ROUND, P2_FULL_ROUND, r + 1);
    }
    poseidon2_full_round(st.cells, 3);
    close(P2_FULL_ROUND, P2_PARTIAL_ROUNDS, 0);
    poseidon2_partial_rounds(st.cells);
    close(P2_PARTIAL_ROUNDS, P2_FULL_ROUND, 4);
    for (uint32_t r = 4; r < 7; ++r) {
      poseidon2_full_round(st.cells, r);
      close(P2_FULL_ROUND, P2_FULL_ROUND, r + 1);
    }
    poseidon2_full_round(st.cells, 7);  // closed by the next block's first close or below
    st.blocks_left -= 1;
    s = P2_FULL_ROUND;
  }
  close(s, P2_OUTPUT, 0);
  for (uint32_t i = 0; i < 8; ++i) {
    if (st.check_mode == 0) {
      ORNIX_TRY(accel_store(h, st.output_address + i, st.cells[i]));
    } else {
      ORNIX_ASSIGN_OR_RETURN(uint32_t w, h.load_word(st.output_address + i));
      if (w != st.cells[i])
        return Error("poseidon2 check failed: " + hex_addr(w) + " != " + hex_addr(st.cells[i]));
    }
  }
  st.input_address = 0;
  uint8_t last = P2_OUTPUT;
  if (st.state_present == 1) {
    close(P2_OUTPUT, P2_STORE_STATE, 0);
    for (uint32_t i = 0; i < 8; ++i) ORNIX_TRY(accel_store(h, st.state_address + i, st.cells[16 + i]));
    last = P2_STORE_STATE;
  }
  close(last, final_state, 0);
  return {};
}

// Machine ecall 3 in the executor: from P2Entry to Decode.
Status ecall_poseidon2(Executor& e, PoseidonAccelState& st);

}  // namespace ornix::rv32im
