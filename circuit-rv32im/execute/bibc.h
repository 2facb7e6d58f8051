// "bibc": the bytecode of the BigInt2 accelerator's nondet program. The guest hands the host
// a program over signed integers of unbounded size; the host evaluates it and produces a
// witness, 16-byte blocks to be written into guest memory (by the executor directly, by the
// preflight through the verify program). Decoding and evaluation are shared by both hosts.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "common/error.h"

namespace ornix::rv32im {

inline constexpr uint32_t kBibcMagic = 0x63626962;  // "bibc"
inline constexpr uint32_t kBibcVersion = 1;

// Limits on what one evaluation may build. The guest chooses the program, so sizes that
// would otherwise exhaust host memory or time end the call with an error instead.
// A single value may hold at most this many bits.
inline constexpr uint64_t kBibcMaxValueBits = uint64_t{1} << 27;  // 16 MiB
// Words loaded, words of every op result and words of witness blocks, summed over one call.
inline constexpr uint64_t kBibcWorkBudgetWords = uint64_t{1} << 26;  // 256 MiB

struct BibcInput {
  uint64_t word0 = 0;
  uint32_t word1 = 0;
  uint16_t half0 = 0;
  bool flag = false;
};

struct BibcType {
  std::array<uint64_t, 4> words{};
  uint32_t byte_count() const { return static_cast<uint32_t>(words[0]); }
};

enum class BibcOpKind : uint8_t {
  kConst = 2,
  kLoad = 3,
  kStore = 4,
  kAdd = 8,
  kSub = 9,
  kMul = 10,
  kRem = 11,
  kQuo = 12,
  kInv = 14,
};

// One op word: kind bits 0..3, type_index bits 4..15, a bits 16..39, b bits 40..63.
struct BibcOp {
  BibcOpKind kind = BibcOpKind::kConst;
  uint32_t type_index = 0;
  uint32_t a = 0;
  uint32_t b = 0;
};

// A memory reference of Load and Store: register bits 16..23, block offset bits 0..15.
inline uint32_t bibc_ref_register(uint32_t a) { return (a >> 16) & 0xFF; }
inline uint32_t bibc_ref_offset(uint32_t a) { return a & 0xFFFF; }

// Word address of the first word of a 16-byte block -> its four words, ascending addresses.
using BigIntWitness = std::map<uint32_t, std::array<uint32_t, 4>>;

// What evaluation reads of the machine: machine registers and guest words, through the
// host's own word load (paged in the executor; the preflight's paging region above guest
// memory).
class BibcMemory {
 public:
  virtual ~BibcMemory() = default;
  virtual uint32_t machine_register(uint32_t index) = 0;
  virtual Result<uint32_t> load_word(uint32_t word_address) = 0;
};

struct BibcProgram {
  std::vector<BibcInput> inputs;
  std::vector<BibcType> types;
  std::vector<uint64_t> constants;
  std::vector<BibcOp> ops;

  static Result<BibcProgram> decode(std::span<const uint8_t> bytes);
  // mode 1 lifts the upper address limit of Load and Store (machine-mode callers).
  Result<BigIntWitness> eval(BibcMemory& memory, uint32_t mode) const;
};

}  // namespace ornix::rv32im
