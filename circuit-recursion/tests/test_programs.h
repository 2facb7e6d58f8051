// Program pieces the recursion tests share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "circuit-recursion/builder/program_builder.h"

namespace ornix::recursion {

// The padded message as little-endian words, each held as (lo, hi).
inline std::vector<Cell> message_cells(ProgramBuilder& b, const std::string& msg) {
  std::vector<uint8_t> bytes(msg.begin(), msg.end());
  const uint64_t bits = uint64_t(bytes.size()) * 8;
  bytes.push_back(0x80);
  while (bytes.size() % 64 != 56) bytes.push_back(0);
  for (int i = 7; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  std::vector<Cell> cells;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    const uint32_t w = bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | uint32_t(bytes[i + 3]) << 24;
    cells.push_back(b.konst(Fp(w & 0xFFFF), Fp(w >> 16)));
  }
  return cells;
}

// Eight consecutive cells of (lo, hi) values seed, seed + 1, ...: a digest to publish.
inline Cell digest_cells(ProgramBuilder& b, uint32_t seed) {
  std::vector<std::array<Fp, 2>> halves;
  for (uint32_t i = 0; i < 8; ++i) halves.push_back({Fp(seed + 2 * i), Fp(seed + 2 * i + 1)});
  return b.const_block(halves);
}

// Every micro-op (IS_ZERO of zero included), the input layouts one-word and item-major;
// reads kEveryMicroOpInput.
inline void every_micro_op(ProgramBuilder& b) {
  const Cell x = b.add(b.konst(Fp(3), Fp(5)), b.mul(b.konst(Fp(7), Fp(11)), b.konst(Fp(2), Fp(1))));
  const Cell y = b.konst(Fp(100), Fp(200));
  const Cell inv = b.inv(x);
  b.eq(b.mul(inv, x), b.konst(Fp(1)));
  b.output(b.sub(x, y));
  b.is_zero(x);
  b.is_zero(b.konst(Fp(0), Fp(9)));
  const Cell arr = b.const_block(std::vector<std::array<Fp, 2>>{{Fp(40), Fp(41)}, {Fp(50), Fp(51)}});
  b.select(b.konst(Fp(1)), arr, 1);
  for (uint32_t k = 0; k < 4; ++k) b.extract(x, k / 2, k % 2);
  const Cell m = b.mix_rng(x, y, false);
  b.mix_rng(y, m, true);
  b.read_header(2, IopLayout::kOneWord);
  b.read_body(true);
  b.read_body(false);
  b.read_header(1, IopLayout::kItemMajor);
  b.read_body(true);
}
inline const std::vector<uint32_t> kEveryMicroOpInput = {7, Fp(9).raw(), 1, 2, 3, 4};

}  // namespace ornix::recursion
