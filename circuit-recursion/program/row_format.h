// The row format of recursion programs: 23 code words per row, the major selectors, the
// micro-op slots, the macro flags and the Poseidon2 row words. Shared by the program
// builder, the preflight and the circuit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ornix::recursion {

inline constexpr size_t kCodeSize = 23;     // code words per row
inline constexpr size_t kRecursionPo2 = 18;  // every recursion proof has 2^18 cycles
inline constexpr size_t kZkCycles = 1024;   // rows kept free for zero-knowledge noise
inline constexpr size_t kMaxProgramRows = (size_t(1) << kRecursionPo2) - kZkCycles;

// Code columns of every row.
enum CodeColumn : size_t {
  kWriteAddr = 0,
  kSelMicro = 1,
  kSelMacro = 2,
  kSelPoseidon2Load = 3,
  kSelPoseidon2Full = 4,
  kSelPoseidon2Partial = 5,
  kSelPoseidon2Output = 6,
  kSelCheckedBytesEval = 7,
  kPayload = 8,
};

// Micro rows: slot s holds (opcode, a, b, c) in columns 8 + 4s to 11 + 4s and writes at
// writeAddr + s.
inline constexpr size_t kMicroSlots = 3;
inline constexpr size_t micro_slot_column(size_t slot) { return kPayload + 4 * slot; }

enum class MicroOp : uint32_t {
  kConst = 0,
  kAdd = 1,
  kSub = 2,
  kMul = 3,
  kInv = 4,  // b = 1: inverse; b = 0: IS_ZERO
  kEq = 5,
  kReadIopHeader = 6,
  kReadIopBody = 7,
  kMixRng = 8,
  kSelect = 9,
  kExtract = 10,
};
inline constexpr uint32_t kMicroOpCount = 11;

// Macro rows: one flag in columns 8 to 17, operands in columns 18, 19 and 20.
enum MacroColumn : size_t {
  kMacroNop = 8,
  kMacroWomInit = 9,
  kMacroWomFini = 10,
  kMacroBitAndElem = 11,
  kMacroBitOpShorts = 12,
  kMacroShaInit = 13,
  kMacroShaFini = 14,
  kMacroShaLoad = 15,
  kMacroShaExpand = 16,
  kMacroSetGlobal = 17,
  kMacroOperandA = 18,
  kMacroOperandB = 19,
  kMacroOperandType = 20,
};

// POSEIDON2_LOAD and POSEIDON2_OUTPUT rows; the group is one-hot in columns 12 to 14.
enum Poseidon2Column : size_t {
  kP2DoMont = 8,
  kP2KeepState = 9,
  kP2KeepUpperState = 10,
  kP2PrepFull = 11,
  kP2Group0 = 12,
  kP2LoadAddr0 = 15,  // to column 22: eight source addresses
  kP2FullSel0 = 8,    // POSEIDON2_FULL: one of columns 8 to 11
};
inline constexpr size_t kP2Groups = 3;
inline constexpr size_t kP2LoadWidth = 8;

// A SHA-256 hash: 4 SHA_INIT rows, then per 64-byte block 16 SHA_LOAD, 48 SHA_EXPAND and
// 4 SHA_FINI rows.
inline constexpr size_t kShaStateRows = 4;
inline constexpr size_t kShaLoadRows = 16;
inline constexpr size_t kShaExpandRows = 48;
inline constexpr size_t kShaBlockRows = kShaLoadRows + kShaExpandRows + kShaStateRows;

// The 32 global outputs, written a quarter of 8 cells per SET_GLOBAL row.
inline constexpr size_t kGlobalCount = 32;
inline constexpr size_t kGlobalQuarters = 4;

}  // namespace ornix::recursion
