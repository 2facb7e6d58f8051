// A builder of "bibc" programs for the BigInt2 tests.
#pragma once

#include <cstdint>
#include <vector>

#include "circuit-rv32im/execute/bibc.h"

namespace ornix::rv32im {

// Builds bibc programs.
struct ProgramBuilder {
  // Each entry is written by bytes() as the first of four 8-byte fields; the other three are zero.
  std::vector<uint64_t> types;  // byte counts
  std::vector<uint64_t> constants;
  std::vector<uint64_t> ops;
  uint32_t magic = kBibcMagic;
  uint32_t version = kBibcVersion;
  uint32_t inputs = 0;

  // Kind occupies bits 0–3, type from bit 4, a from bit 16 and b from bit 40. Kind must be below
  // 16, type below 4096 and a below 2^24, or a field runs into the next one.
  static uint64_t op(uint32_t kind, uint32_t type, uint32_t a, uint32_t b) {
    return uint64_t(kind) | uint64_t(type) << 4 | uint64_t(a) << 16 | uint64_t(b) << 40;
  }
  // Register in the high half and offset in the low 16 bits. For example, ref(11, 6) is 0xB0006.
  static uint32_t ref(uint32_t reg, uint32_t off) { return reg << 16 | off; }
  // Returns the new op's index, which later ops use as an operand (arith inputs, the store value).
  uint32_t add(uint64_t o) {
    ops.push_back(o);
    return uint32_t(ops.size() - 1);
  }
  // Appends the limbs to the shared constants pool and emits kind 2 with the index of the first
  // limb and the limb count.
  uint32_t konst(std::vector<uint64_t> limbs) {
    uint32_t first = uint32_t(constants.size());
    constants.insert(constants.end(), limbs.begin(), limbs.end());
    return add(op(2, 0, first, uint32_t(limbs.size())));
  }
  uint32_t load(uint32_t type, uint32_t reg, uint32_t off) { return add(op(3, type, ref(reg, off), 0)); }
  uint32_t store(uint32_t type, uint32_t reg, uint32_t off, uint32_t value) {
    return add(op(4, type, ref(reg, off), value));
  }
  uint32_t arith(uint32_t kind, uint32_t a, uint32_t b) { return add(op(kind, 0, a, b)); }

  // Serializes little-endian: six 4-byte header fields, then 16 bytes per input, 32 per type, 8
  // per constant and 8 per op. The header counts come from the vector sizes, so they always match
  // the sections that follow.
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    auto put = [&](uint64_t v, int n) {
      for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    put(magic, 4);
    put(version, 4);
    put(inputs, 4);
    put(types.size(), 4);
    put(constants.size(), 4);
    put(ops.size(), 4);
    // Each input's fields are filled from its own index, with a fixed 1 in the last 2-byte field.
    for (uint32_t i = 0; i < inputs; ++i) {
      put(i, 8);
      put(i, 4);
      put(i, 2);
      put(1, 2);
    }
    for (uint64_t t : types) {
      put(t, 8);
      put(0, 8);
      put(0, 8);
      put(0, 8);
    }
    for (uint64_t c : constants) put(c, 8);
    for (uint64_t o : ops) put(o, 8);
    return out;
  }
};

}  // namespace ornix::rv32im
