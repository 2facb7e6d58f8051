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

inline constexpr uint32_t kDigestReg = 16;      // eight words, two halves each
inline constexpr uint32_t kU8RegArray16 = 16 * kU8Reg;
inline constexpr uint32_t kSplitU24 = kU16Reg + kU8Reg;
inline constexpr uint32_t kIsCycle = kCycleArgEntry;
inline constexpr uint32_t kCheckTxnOrder = kIsCycle;
inline constexpr uint32_t kZeroCount = kReg;    // a count cell written 0
inline constexpr uint32_t kHighNibbleBits = 3;  // bits 16 to 18
inline constexpr uint32_t kNondetBits5 = 5;
inline constexpr uint32_t kNondetBitsU16 = 16;
constexpr uint32_t kOneHot(uint32_t n) { return n; }
inline constexpr uint32_t kInstInput = kOneHot(8);  // the minor one-hot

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
inline constexpr uint32_t kDecomposeLow2 = kU16Reg + kReg + kOneHot(4) + kIsZero + kReg;  // 10
inline constexpr uint32_t kBigIntSplitWord = 8;
inline constexpr uint32_t kBigIntState = 22;    // two bits, twenty values
inline constexpr uint32_t kBigIntAddr = kAddrDecomposeBits + kIsZero;

// Instruction components (their layouts after the decoder's).
inline constexpr uint32_t kOpLB = kSplitWord + kReg + kU8Reg;  // bytes, sign, low seven bits
inline constexpr uint32_t kOpLH = kReg + kU16Reg;              // sign, low fifteen bits
inline constexpr uint32_t kOpSB = 2 * kSplitWord;              // old half, new byte

// Accelerator state records and their parts.
inline constexpr uint32_t kPoseidonState = 36;  // 35 Regs and one ExtReg
inline constexpr uint32_t kShaState = 103;      // 7 Regs and 96 bit cells
inline constexpr uint32_t kPoseidonSBox = 2;    // seventh power, cube
inline constexpr uint32_t kPoseidon24Step = 24 * kPoseidonSBox;
inline constexpr uint32_t kPoseidon1NextState = kPoseidonState + 21 * kPoseidonSBox;  // 78
inline constexpr uint32_t kPoseidonFullRoundBody = kPoseidon24Step + kOneHot(8);     // 56
inline constexpr uint32_t kPoseidon1FullRound = kPoseidonState + 3 * kIsZero + kPoseidonFullRoundBody;  // 98
inline constexpr uint32_t kFieldToWord = 2 * kU16Reg + kReg + 3 * kLookupArg;  // 11: halves, bit, bound
inline constexpr uint32_t kUnpackReg = 32;
inline constexpr uint32_t kShaStateBits = kUnpackReg + 2 * kHighNibbleBits;  // 38

// Memory components.
inline constexpr uint32_t kMemoryRead = kMemoryIO + kCycleArgEntry;  // also MemoryWrite
inline constexpr uint32_t kMemoryPageIn = kMemoryIO;
inline constexpr uint32_t kMemoryGet = 36;
inline constexpr uint32_t kMemoryUpdate = kMemoryRead;  // also MemoryReadReg, MemoryReadWord, MemoryWriteWord

// Instruction inputs and write-back.
inline constexpr uint32_t kDecodeInst = kDecoder + kAddrDecompose + kMemoryRead;  // 35
inline constexpr uint32_t kReadReg = kMemoryRead + kReg;                          // 13
inline constexpr uint32_t kReadSourceRegs = 80;
inline constexpr uint32_t kInstructionInput = kDecodeInst + kReadSourceRegs;      // 115
inline constexpr uint32_t kMemLoadInput = 74;
inline constexpr uint32_t kMemStoreInput = 141;
inline constexpr uint32_t kWriteRd = kIsZero + kReg + kMemoryRead;                // 15
inline constexpr uint32_t kNormalizeAndWriteRd = 2 * kNormalizeU32 + kWriteRd;    // 27

// Environment-call components.
inline constexpr uint32_t kMachineECall = 2 * kMemoryRead + kOneHot(6);                      // 30
inline constexpr uint32_t kECallTerminate = 2 * kMemoryRead;                                 // 24
inline constexpr uint32_t kECallHostWrite = 3 * kMemoryRead + 2 * kU16Reg + kMemoryRead;     // 52
inline constexpr uint32_t kECallHostReadSetup = kECallHostWrite + 2 * kDecomposeLow2 + 2 * kReg;  // 74
inline constexpr uint32_t kECallHostReadBytes =
    kDecomposeLow2 + kReg + kIsZero + kReg + kIsZero + 2 * kReg + 2 * kMemoryRead + 2 * kSplitWord;  // 50
inline constexpr uint32_t kECallHostReadWordSlot = kReg + kMemoryRead;                       // 13
inline constexpr uint32_t kECallHostReadWords = 2 * kDecomposeLow2 + 4 * kECallHostReadWordSlot + kIsZero + kReg;  // 75

// Poseidon2 steps.
inline constexpr uint32_t kPoseidonEcall = kPoseidonState + 4 * kMemoryRead + kIsZero + 2 * kReg + kIsZero;  // 90
// The record, the paging arm's record with the zero counts of the ecall arm's four reads, the
// ecall arm, the pc's zero test.
inline constexpr uint32_t kPoseidonEntry =
    2 * kPoseidonState + 4 * (kMemoryIO + kCycleArgEntry) + kPoseidonEcall + kIsZero;  // 212
inline constexpr uint32_t kPoseidon0NextState = kPoseidonState + 8 * kMemoryRead;     // 132
inline constexpr uint32_t kPoseidonWordGet = kMemoryGet + kMemoryRead;  // a memory get and a read layout on its cells
inline constexpr uint32_t kPoseidonLoadArm = kPoseidonState + kOneHot(3) + 8 * kPoseidonWordGet;  // 423
inline constexpr uint32_t kPoseidonLoadIn = kPoseidonState + 3 * kPoseidonLoadArm + kOneHot(3);  // 1308
inline constexpr uint32_t kPoseidonCheckOut = kPoseidonState + 8 * kMemoryRead + kIsZero;    // 134
inline constexpr uint32_t kPoseidon0WriteOut = kPoseidonState + 8 * (kFieldToWord + kMemoryRead);  // 220
inline constexpr uint32_t kPoseidonDoOutStep = kPoseidon0WriteOut + kIsZero + kExtReg;       // 223
inline constexpr uint32_t kPoseidonDoOut =
    kPoseidonState + kPoseidonCheckOut + 24 * kZeroCount + kPoseidonDoOutStep;               // 417
// The result and six builder records, node, mode, its one-hot, the node range, the direction
// mux (its listed entries and two arms), the mode step.
inline constexpr uint32_t kPoseidonPaging = 7 * kPoseidonState + 2 * kReg + kOneHot(6) + 4 * kSplitU24 + kReg;  // 277

// SHA-256 steps.
inline constexpr uint32_t kShaEcall = kShaState + 5 * kMemoryRead;                                          // 163
inline constexpr uint32_t kShaLoadState = kShaState + 2 * kIsZero + 4 * kMemoryRead;                       // 155
inline constexpr uint32_t kShaLoadData = kShaState + kIsZero + 2 * kMemoryRead + 32 * kReg + 2 * kShaStateBits;  // 237
inline constexpr uint32_t kShaExpandRound = kShaState + kIsZero + kMemoryRead + 3 * kShaStateBits;         // 231
inline constexpr uint32_t kShaStoreState = kShaState + 2 * kIsZero + 2 * kShaStateBits + 2 * kMemoryRead;  // 207

// The stated sizes that the formulas above must meet.
static_assert(kDecomposeLow2 == 10 && kPoseidon1NextState == 78 && kPoseidon1FullRound == 98 && kFieldToWord == 11);
static_assert(kMachineECall == 30 && kECallTerminate == 24 && kECallHostWrite == 52 && kECallHostReadSetup == 74 &&
              kECallHostReadBytes == 50 && kECallHostReadWords == 75);
static_assert(kPoseidonEcall == 90 && kPoseidonEntry == 212 && kPoseidon0NextState == 132 && kPoseidonLoadArm == 423 &&
              kPoseidonLoadIn == 1308 && kPoseidonCheckOut == 134 && kPoseidon0WriteOut == 220 &&
              kPoseidonDoOutStep == 223 && kPoseidonDoOut == 417 && kPoseidonPaging == 277);
static_assert(kShaStateBits == 38 && kShaEcall == 163 && kShaLoadState == 155 && kShaLoadData == 237 &&
              kShaExpandRound == 231 && kShaStoreState == 207);

}  // namespace ornix::circuit::rv32im_v2::cpu::shapes
