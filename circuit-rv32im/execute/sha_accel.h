// The SHA-256 accelerator (machine ecall 4): up to ten compressions of 64-byte blocks from a
// chaining state in guest memory, one circuit cycle per step. The round constants come from a
// table in guest memory, loaded in the cycle of their round. One routine serves the executor
// (it counts cycles) and the preflight (it records every cycle with a copy of the state).
//
// Registers: a0 input state, a1 output state, a2 data, a4 constant table (byte addresses, at
// least 0x10000, rounded down to words), a3 block count (low 16 bits, at most 10).
// Cycles: 5 + 68 x count here, plus the ecall's own dispatch cycle.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "circuit-rv32im/execute/ecall_host.h"
#include "circuit-rv32im/execute/memory_map.h"
#include "common/error.h"

namespace ornix::rv32im {

inline constexpr uint32_t SHA_MAX_BLOCKS = 10;

// The accelerator's state record; the preflight copies it into every SHA cycle record.
struct ShaAccelState {
  uint32_t state_in_address = 0;   // word addresses
  uint32_t state_out_address = 0;
  uint32_t data_address = 0;       // next message word; grows across blocks
  uint32_t blocks_left = 0;
  uint32_t round_constants_address = 0;
  uint32_t round = 0;  // index within the next cycle's phase
  uint32_t a = 0;      // the a and e values produced by the cycle being closed
  uint32_t e = 0;
  uint32_t w = 0;      // the schedule word of a ShaLoadData or ShaMix cycle
  uint8_t next_cycle_state = 0;
};

inline constexpr uint8_t SHA_LOAD_STATE = 33;
inline constexpr uint8_t SHA_LOAD_DATA = 34;
inline constexpr uint8_t SHA_MIX = 35;
inline constexpr uint8_t SHA_STORE_STATE = 36;

// The executor's cycle hook: one user cycle on the SHA-256 statistic.
inline void close_sha_cycle(Executor& e, uint8_t /*state*/, const ShaAccelState&) {
  count_accel_cycle(e, EcallKind::Sha2);
}

namespace sha_detail {

inline uint32_t rotr(uint32_t x, uint32_t n) { return (x >> n) | (x << (32 - n)); }
inline uint32_t bswap(uint32_t x) { return __builtin_bswap32(x); }
inline uint32_t big_sigma0(uint32_t x) { return rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22); }
inline uint32_t big_sigma1(uint32_t x) { return rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25); }
inline uint32_t small_sigma0(uint32_t x) { return rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3); }
inline uint32_t small_sigma1(uint32_t x) { return rotr(x, 17) ^ rotr(x, 19) ^ (x >> 10); }

// The histories of the working variables a and e (68 entries each: a block appends four
// chaining words and 64 round values) and the 16-word message window.
struct ShaWork {
  std::array<uint32_t, 68> a_hist{};
  std::array<uint32_t, 68> e_hist{};
  std::array<uint32_t, 16> window{};
  uint32_t pos = 0;  // next slot of both histories

  // The entry k places back (k = 1 is the newest).
  uint32_t a_back(uint32_t k) const { return a_hist[(pos + 68 - k) % 68]; }
  uint32_t e_back(uint32_t k) const { return e_hist[(pos + 68 - k) % 68]; }
  void push(uint32_t a, uint32_t e) {
    a_hist[pos] = a;
    e_hist[pos] = e;
    pos = (pos + 1) % 68;
  }
  // Round t with constant k and schedule word w.
  void round(uint32_t k, uint32_t w) {
    const uint32_t a = a_back(1), b = a_back(2), c = a_back(3), d = a_back(4);
    const uint32_t e = e_back(1), f = e_back(2), g = e_back(3), h = e_back(4);
    const uint32_t t1 = h + big_sigma1(e) + ((e & f) ^ (~e & g)) + k + w;
    const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
    push(t1 + big_sigma0(a) + maj, d + t1);
  }
};

}  // namespace sha_detail

template <class H>
Status sha_accel_run(H& h) {
  using namespace sha_detail;
  // The register reads and checks form the ShaEntry cycle.
  auto reg = [&](uint32_t r) { return h.load_word(machine_reg_word(r)); };
  auto check = [](uint32_t addr) -> Status {
    if (addr < 0x10000) return Error(invalid_guest_address(addr));
    return {};
  };
  ORNIX_ASSIGN_OR_RETURN(uint32_t a0, reg(REG_A0));
  ORNIX_TRY(check(a0));
  ORNIX_ASSIGN_OR_RETURN(uint32_t a1, reg(REG_A1));
  ORNIX_TRY(check(a1));
  ORNIX_ASSIGN_OR_RETURN(uint32_t a2, reg(REG_A2));
  ORNIX_TRY(check(a2));
  ORNIX_ASSIGN_OR_RETURN(uint32_t a3, reg(REG_A3));
  ORNIX_ASSIGN_OR_RETURN(uint32_t a4, reg(REG_A4));
  ORNIX_TRY(check(a4));
  const uint32_t count = a3 & 0xFFFF;
  if (count > SHA_MAX_BLOCKS)
    return Error("Invalid count (too big) in sha2 ecall: " + std::to_string(count));

  ShaAccelState rec;
  rec.state_in_address = a0 / 4;
  rec.state_out_address = a1 / 4;
  rec.data_address = a2 / 4;
  rec.blocks_left = count;
  rec.round_constants_address = a4 / 4;
  const uint32_t in = rec.state_in_address, out = rec.state_out_address,
                 k_table = rec.round_constants_address;
  // Each close ends the previous cycle: the preflight records it, the executor counts the
  // cycle that starts here; the last close counts the ShaEntry cycle.
  auto close = [&](uint8_t state, uint8_t next, uint32_t round) {
    rec.round = round;
    rec.next_cycle_state = next;
    close_sha_cycle(h, state, rec);
  };

  ShaWork work;
  for (uint32_t i = 0; i < 4; ++i) {
    close(i == 0 ? STATE_SHA_ENTRY : SHA_LOAD_STATE, SHA_LOAD_STATE, i);
    ORNIX_ASSIGN_OR_RETURN(uint32_t x, h.load_word(in + 3 - i));
    ORNIX_ASSIGN_OR_RETURN(uint32_t y, h.load_word(in + 7 - i));
    work.push(bswap(x), bswap(y));
    rec.a = bswap(x);
    rec.e = bswap(y);
    ORNIX_TRY(accel_store(h, out + 3 - i, x));
    ORNIX_TRY(accel_store(h, out + 7 - i, y));
  }
  uint8_t s = SHA_LOAD_STATE;
  for (uint32_t block = 0; block < count; ++block) {
    for (uint32_t t = 0; t < 16; ++t) {
      close(s, SHA_LOAD_DATA, t);
      s = SHA_LOAD_DATA;
      ORNIX_ASSIGN_OR_RETURN(uint32_t k, h.load_word(k_table + t));
      ORNIX_ASSIGN_OR_RETURN(uint32_t m, h.load_word(rec.data_address));
      rec.data_address += 1;
      const uint32_t w = bswap(m);
      work.window[t] = w;
      rec.w = w;
      work.round(k, w);
      rec.a = work.a_back(1);
      rec.e = work.e_back(1);
    }
    for (uint32_t t = 16; t < 64; ++t) {
      close(s, SHA_MIX, t - 16);
      s = SHA_MIX;
      ORNIX_ASSIGN_OR_RETURN(uint32_t k, h.load_word(k_table + t));
      std::array<uint32_t, 16>& win = work.window;
      const uint32_t w = small_sigma1(win[(t - 2) % 16]) + win[(t - 7) % 16] +
                         small_sigma0(win[(t - 15) % 16]) + win[t % 16];
      win[t % 16] = w;
      rec.w = w;
      work.round(k, w);
      rec.a = work.a_back(1);
      rec.e = work.e_back(1);
    }
    for (uint32_t i = 0; i < 4; ++i) {
      close(s, SHA_STORE_STATE, i);
      s = SHA_STORE_STATE;
      // The block's input chaining word is 68 entries back, the final working variable 4.
      const uint32_t na = work.a_back(68) + work.a_back(4);
      const uint32_t ne = work.e_back(68) + work.e_back(4);
      work.push(na, ne);
      rec.a = na;
      rec.e = ne;
      rec.w = 0;
      if (i == 3) rec.blocks_left -= 1;
      ORNIX_TRY(accel_store(h, out + 3 - i, bswap(na)));
      ORNIX_TRY(accel_store(h, out + 7 - i, bswap(ne)));
    }
  }
  close(s, STATE_DECODE, 0);
  return {};
}

// Machine ecall 4 in the executor.
inline Status ecall_sha2(Executor& e) { return sha_accel_run(e); }

}  // namespace ornix::rv32im
