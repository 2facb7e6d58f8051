// Hand-made ordinary instruction cycles for the Top step: the previous row's next-state cells,
// the preflight's major and minor, and the transactions the cycle's arm consumes (fetch,
// register reads, the memory word of a load or store, then the write).
#pragma once

#include <vector>

#include "circuit-rv32im/components/memory.h"
#include "circuit-rv32im/components/tests/arm_rig.h"

namespace ornix::circuit::rv32im_v2::components::testing {

enum class Shape { Registers, Load, Store };

struct InstructionCycle {
  uint32_t major = 0, minor = 0;
  uint32_t inst = 0;
  uint32_t rs1_value = 0, rs2_value = 0;
  uint32_t result = 0;        // the word written: rd (or the scratch word), or the stored word
  bool writes_rd = true;      // false: the write goes to the scratch word
  uint32_t mem_word = 0;      // the word a load or store reads
  uint32_t pc = 0x10000;
  uint32_t mode = 1;
  Shape shape = Shape::Registers;
};

inline uint32_t reg_word(uint32_t r, uint32_t mode) { return (mode ? kMachineRegBase : kUserRegBase) + r; }

inline int32_t imm_i(uint32_t inst) { return static_cast<int32_t>(inst) >> 20; }
inline int32_t imm_s(uint32_t inst) {
  return static_cast<int32_t>((inst & 0xFE000000) | ((inst >> 7 & 0x1F) << 20)) >> 20;
}

// Writes row c - 1's next-state cells and cycle c's preflight, and the cycle's transactions.
inline void prepare_instruction(ArmRig& rig, uint64_t c, const InstructionCycle& k) {
  const uint64_t prev = (c + rig.rows() - 1) % rig.rows();
  rig.set(0, prev, Fp(static_cast<uint32_t>(prev)));
  rig.set(14, prev, Fp(k.pc & 0xFFFF));
  rig.set(15, prev, Fp(k.pc >> 16));
  rig.set(16, prev, Fp(48));
  rig.set(17, prev, Fp(k.mode));
  rig.preflight(c).major = static_cast<uint8_t>(k.major);
  rig.preflight(c).minor = static_cast<uint8_t>(k.minor);
  const uint32_t rd = k.inst >> 7 & 31, rs1 = k.inst >> 15 & 31, rs2 = k.inst >> 20 & 31;
  const uint32_t rc = 2 * static_cast<uint32_t>(c), wc = rc + 1;
  auto read = [&](uint32_t addr, uint32_t word) { return cpu::MemoryTransaction{addr, rc, word, 1, word}; };
  std::vector<cpu::MemoryTransaction> t = {read(k.pc / 4, k.inst), read(reg_word(rs1, k.mode), k.rs1_value)};
  if (k.shape != Shape::Load && rs2 != rs1) t.push_back(read(reg_word(rs2, k.mode), k.rs2_value));
  if (k.shape == Shape::Registers || k.shape == Shape::Load) {
    if (k.shape == Shape::Load) t.push_back(read((k.rs1_value + imm_i(k.inst)) / 4, k.mem_word));
    const uint32_t target = k.writes_rd && rd != 0 ? rd : kScratchRegOffset;
    t.push_back({reg_word(target, k.mode), wc, k.result, 1, 0});
  } else {
    const uint32_t addr = (k.rs1_value + imm_s(k.inst)) / 4;
    t.push_back(read(addr, k.mem_word));
    t.push_back({addr, wc, k.result, rc, k.mem_word});
  }
  rig.set_txns(t);
}

}  // namespace ornix::circuit::rv32im_v2::components::testing
