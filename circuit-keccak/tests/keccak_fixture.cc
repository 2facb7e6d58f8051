/*
 * Supplies the Keccak tests with inputs and expected values: seeded random lane states, a claim
 * digest built by chaining SHA-256 compressions from the initial value over every state and then
 * its permutation, and a column-major cell buffer whose word accessors spread a 32-bit value over
 * 32 one-bit columns.
 */
#include "circuit-keccak/tests/keccak_fixture.h"

#include <cstring>

namespace ornix::circuit::keccak::testing {

std::vector<KeccakLanes> random_states(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<KeccakLanes> states(n);
  for (KeccakLanes& s : states)
    for (uint64_t& lane : s) lane = rng();
  return states;
}

Sha256State reference_claim(const std::vector<KeccakLanes>& states) {
  Sha256State cv = kSha256Init;
  auto absorb = [&](const KeccakLanes& s) {
    // Each absorb covers 256 bytes, the 200 lane bytes and then zeros, as four unpadded 64-byte
    // compressions.
    uint8_t message[256] = {};
    for (int l = 0; l < 25; ++l)
      for (int b = 0; b < 8; ++b) message[8 * l + b] = static_cast<uint8_t>(s[l] >> (8 * b));
    for (int block = 0; block < 4; ++block) sha256_compress(cv, message + 64 * block);
  };
  for (const KeccakLanes& s : states) {
    absorb(s);
    KeccakLanes f = s;
    keccak_f1600(f);
    absorb(f);
  }
  return cv;
}

TestRows::TestRows(size_t r, bool strict)
    : rows(r), cells(r * cpu::DATA_COLUMNS, cpu::UNSET_CELL), buf{cells.data(), r, cpu::DATA_COLUMNS, strict}, data(&buf) {}

void TestRows::set_word(size_t row, size_t col, uint32_t w) {
  for (int i = 0; i < 32; ++i) set(row, col + i, (w >> i) & 1);
}

uint32_t TestRows::word(size_t row, size_t col) {
  uint32_t w = 0;
  // Only the low bit of each cell counts toward the word.
  for (int i = 0; i < 32; ++i) w |= (get(row, col + i).as_u32() & 1) << i;
  return w;
}

}  // namespace ornix::circuit::keccak::testing
