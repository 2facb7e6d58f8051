// Entry counts of the RV32IM circuit's components: how many entries of the Top layout table a
// component instance spans. A component bound at entry e owns entries e .. e + count - 1, and
// its k-th declared register is entry e + k. The layout builder checks every description
// against these counts, and the witness and constraint components step through their layouts
// with them, so the two halves agree entry for entry.
#pragma once

#include <cstdint>

namespace ornix::circuit::rv32im_v2::cpu::shapes {

// Registers and argument entries.
inline constexpr uint32_t kReg = 1;             // NondetReg, Reg, BitReg, twit
inline constexpr uint32_t kExtReg = 1;          // one entry naming 4 consecutive columns
inline constexpr uint32_t kU8Reg = 2;           // count, value
inline constexpr uint32_t kU16Reg = 2;          // count, value
inline constexpr uint32_t kLookupArg = 2;       // count, value
inline constexpr uint32_t kCycleArgEntry = 2;   // count, cycle
inline constexpr uint32_t kMemoryArgEntry = 5;  // count, addr, cycle, dataLow, dataHigh
inline constexpr uint32_t kMemoryIO = 2 * kMemoryArgEntry;  // prev entry, cur entry
inline constexpr uint32_t kDoCycleTable = 2 * kCycleArgEntry;

// Small components.
inline constexpr uint32_t kIsZero = 2;
inline constexpr uint32_t kNormalizeU32 = 6;    // u16, carry, u16, carry
inline constexpr uint32_t kAddrDecompose = 7;   // twit, u16, IsZero, u16
inline constexpr uint32_t kAddrDecomposeBits = 8;  // bit, bit, u16, IsZero, u16
inline constexpr uint32_t kSplitWord = 4;       // two u8 registers
inline constexpr uint32_t kDecoder = 16;
inline constexpr uint32_t kGetSignU32 = 3;      // sign bit, u16 (also TopBit)
inline constexpr uint32_t kLessThanU32 = kNormalizeU32;
inline constexpr uint32_t kSignedLessThanU32 = kNormalizeU32 + 3 * kGetSignU32 + 2;  // 17
inline constexpr uint32_t kEqualU32 = 2 * kIsZero + kReg;                           // 5
inline constexpr uint32_t kBitwiseAndU16 = 32;  // the bits of a, then of b
inline constexpr uint32_t kBitwise = 2 * kBitwiseAndU16;  // AND, OR, XOR of two words
inline constexpr uint32_t kTopBit = kGetSignU32;
inline constexpr uint32_t kFakeTwitBits = 2;    // also FakeTwitReg
inline constexpr uint32_t kDynPo2 = 10;         // five bits, u16, three Regs
inline constexpr uint32_t kExpandU32 = 11;      // five u8 registers, top bit
inline constexpr uint32_t kSplitTotal = 6;      // u16, u8, two bits
inline constexpr uint32_t kMultiplyAccumulate = 47;
inline constexpr uint32_t kDoDiv = 77;
inline constexpr uint32_t kDecomposeLow2 = 10;
inline constexpr uint32_t kPoseidonState = 36;  // 35 Regs and one ExtReg
inline constexpr uint32_t kShaState = 103;      // 7 Regs and 96 bit cells  // u16 quarter, low bits, 4-way one-hot, IsZero, Reg

// Memory components.
inline constexpr uint32_t kMemoryRead = kMemoryIO + kCycleArgEntry;  // also MemoryWrite
inline constexpr uint32_t kMemoryPageIn = kMemoryIO;
inline constexpr uint32_t kMemoryGet = 36;

// Instruction inputs and write-back.
inline constexpr uint32_t kDecodeInst = kDecoder + kAddrDecompose + kMemoryRead;  // 35
inline constexpr uint32_t kReadReg = kMemoryRead + kReg;                          // 13
inline constexpr uint32_t kReadSourceRegs = 80;
inline constexpr uint32_t kInstructionInput = kDecodeInst + kReadSourceRegs;      // 115
inline constexpr uint32_t kMemLoadInput = 74;
inline constexpr uint32_t kMemStoreInput = 141;
inline constexpr uint32_t kWriteRd = kIsZero + kReg + kMemoryRead;                // 15
inline constexpr uint32_t kNormalizeAndWriteRd = 2 * kNormalizeU32 + kWriteRd;    // 27

}  // namespace ornix::circuit::rv32im_v2::cpu::shapes
