/*
 * Decodes the guest's bigint bytecode into typed records and evaluates it as a straight-line
 * program over unbounded signed integers. Decoding reads a header and four record tables through a
 * little-endian cursor that fails on short input, and it rejects unknown op kinds. Evaluation
 * walks the ops in order and keeps one value per op: Const and Load create values, arithmetic
 * combines earlier ones, and Store writes a value's magnitude into 16-byte witness blocks. One
 * Budget per evaluation caps each value's bit size and the total words touched, so an oversized
 * program ends with an error.
 */
#include "circuit-rv32im/execute/bibc.h"

#include <gmpxx.h>

#include <algorithm>
#include <string>

#include "circuit-rv32im/execute/memory_map.h"

namespace ornix::rv32im {

namespace {

// Little-endian reads from the program bytes; running past the end is the platform's
// unexpected-end error.
class ByteCursor {
 public:
  explicit ByteCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  template <typename T>
  Result<T> read() {
    // pos_ never exceeds the size, so the subtraction cannot wrap. On a short read the cursor
    // jumps to the end, so every later read fails too.
    if (bytes_.size() - pos_ < sizeof(T)) {
      pos_ = bytes_.size();
      return Error("failed to fill whole buffer");
    }
    uint64_t v = 0;
    // Bytes combine least significant first: 01 02 03 04 reads as 0x04030201 for a uint32_t.
    for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t{bytes_[pos_ + i]} << (8 * i);
    pos_ += sizeof(T);
    return static_cast<T>(v);
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

bool is_known_kind(uint32_t kind) {
  switch (kind) {
    case 2: case 3: case 4: case 8: case 9: case 10: case 11: case 12: case 14:
      return true;
    default:
      return false;
  }
}

// GMP reports one digit for zero, so zero is given 0 bits here. word_length rounds up, so 33 bits
// is 2 words.
uint64_t bit_length(const mpz_class& v) { return v == 0 ? 0 : mpz_sizeinbase(v.get_mpz_t(), 2); }
uint64_t word_length(const mpz_class& v) { return (bit_length(v) + 31) / 32; }

// Bookkeeping of the limits of one evaluation.
class Budget {
 public:
  // Checks a single size without charging it. spend adds to a sum kept for the whole evaluation
  // and fails once that sum passes the limit.
  Status value_bits(uint64_t bits) const {
    if (bits > kBibcMaxValueBits) return Error("bigint value too large");
    return {};
  }
  Status spend(uint64_t words) {
    used_ += words;
    if (used_ > kBibcWorkBudgetWords) return Error("bigint program exceeds its work budget");
    return {};
  }

 private:
  uint64_t used_ = 0;
};

// A Load or Store block address after the checks both share, in their order.
struct BlockRef {
  uint32_t byte_count;
  uint32_t word_address;
};

// The checks run in this order: type index, register, alignment, then address range. The offset
// counts 16-byte blocks, so base 0x20000 with offset 2 gives word 0x8000 + 8, and the sum stays
// below 2^32. Mode 1 drops only the upper limit.
Result<BlockRef> resolve_ref(const BibcProgram& p, const BibcOp& op, BibcMemory& memory,
                             uint32_t mode) {
  if (op.type_index >= p.types.size()) return Error("Invalid BigInt2 type index");
  uint32_t reg = bibc_ref_register(op.a);
  if (reg >= 32) return Error("Invalid BigInt2 register");
  uint32_t base = memory.machine_register(reg);
  if (base % 4 != 0) return Error(hex_addr(base) + " is an unaligned address");
  uint32_t w = base / 4 + 4 * bibc_ref_offset(op.a);
  if (w < 0x4000 || (w >= 0x2FFFC000 && mode != 1)) return Error("Invalid bigint address");
  return BlockRef{p.types[op.type_index].byte_count(), w};
}

Result<mpz_class> eval_load(const BibcProgram& p, const BibcOp& op, BibcMemory& memory,
                            uint32_t mode, Budget& budget) {
  ORNIX_ASSIGN_OR_RETURN(BlockRef ref, resolve_ref(p, op, memory, mode));
  // Rounds up to whole 16-byte blocks, so a byte_count of 20 loads 8 words.
  uint32_t words = 4 * ((ref.byte_count + 15) / 16);  // the sum wraps in 32 bits by design
  ORNIX_TRY(budget.value_bits(uint64_t{words} * 32));
  ORNIX_TRY(budget.spend(words));
  std::vector<uint32_t> limbs(words);
  for (uint32_t k = 0; k < words; ++k) {
    ORNIX_ASSIGN_OR_RETURN(limbs[k], memory.load_word(ref.word_address + k));
  }
  mpz_class v;
  // Words are taken least significant first, so a loaded value is never negative. With zero words
  // it stays 0.
  if (words != 0) mpz_import(v.get_mpz_t(), words, -1, sizeof(uint32_t), 0, 0, limbs.data());
  return v;
}

Status eval_store(const BibcProgram& p, const BibcOp& op, const std::vector<mpz_class>& values,
                  BibcMemory& memory, uint32_t mode, Budget& budget, BigIntWitness& witness) {
  ORNIX_ASSIGN_OR_RETURN(BlockRef ref, resolve_ref(p, op, memory, mode));
  if (op.b >= values.size()) return Error("Invalid BigInt2 operand");
  const mpz_class& v = values[op.b];
  // s is byte_count rounded up to a multiple of 16, so 20 becomes 32. The value's magnitude,
  // counted in whole words, must fit in it.
  uint32_t s = (ref.byte_count + 15) & ~uint32_t{15};
  uint64_t limbs = word_length(v);
  if (4 * limbs > s) {
    return Error("bigint_store: count (" + std::to_string(s) + " bytes) too small for value (" +
                 std::to_string(4 * limbs) + " bytes)");
  }
  ORNIX_TRY(budget.spend(s / 4));
  // Zero-filled, so the words above the value's top limb are written as 0.
  std::vector<uint32_t> words(s / 4, 0);
  if (limbs != 0) {
    size_t count = 0;
    mpz_export(words.data(), &count, -1, sizeof(uint32_t), 0, 0, v.get_mpz_t());  // magnitude only
  }
  // Each block goes into the map at its first word address, and a later Store to the same block
  // replaces it.
  for (uint32_t k = 0; k < s / 16; ++k) {
    witness[ref.word_address + 4 * k] = {words[4 * k], words[4 * k + 1], words[4 * k + 2],
                                         words[4 * k + 3]};
  }
  return {};
}

// Add, Sub and Mul are checked against the bit limit before computing, using the largest size the
// result can reach. Rem and Quo results are no larger in magnitude than the dividend. Inv computes
// the inverse of |x| modulo |y|, so x 3 and y 7 give 5, and every non-invertible case reports
// divide by zero.
Result<mpz_class> eval_arith(const BibcOp& op, const mpz_class& x, const mpz_class& y,
                             const Budget& budget) {
  mpz_class r;
  switch (op.kind) {
    case BibcOpKind::kAdd:
      ORNIX_TRY(budget.value_bits(std::max(bit_length(x), bit_length(y)) + 1));
      r = x + y;
      break;
    case BibcOpKind::kSub:
      ORNIX_TRY(budget.value_bits(std::max(bit_length(x), bit_length(y)) + 1));
      r = x - y;
      break;
    case BibcOpKind::kMul:
      ORNIX_TRY(budget.value_bits(bit_length(x) + bit_length(y)));
      r = x * y;
      break;
    case BibcOpKind::kRem:
      if (y == 0) return Error("divide by zero");
      // For example, -7 rem 3 is -1.
      mpz_tdiv_r(r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());  // sign of the dividend
      break;
    case BibcOpKind::kQuo:
      if (y == 0) return Error("divide by zero");
      // For example, -7 quo 2 is -3.
      mpz_tdiv_q(r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());  // rounded toward zero
      break;
    case BibcOpKind::kInv: {
      mpz_class m = abs(y);
      if (m == 0) return Error("divide by zero");
      mpz_class rem = abs(x) % m;
      if (rem == 0 || mpz_invert(r.get_mpz_t(), rem.get_mpz_t(), m.get_mpz_t()) == 0)
        return Error("divide by zero");
      break;
    }
    default:
      return Error("Invalid BigInt2 bytecode");
  }
  return r;
}

}  // namespace

// The header is six 32-bit words: magic, version and the four counts. The tables follow in that
// order, with each input taking 16 bytes, each type 32, and each constant and op 8.
Result<BibcProgram> BibcProgram::decode(std::span<const uint8_t> bytes) {
  ByteCursor in(bytes);
  ORNIX_ASSIGN_OR_RETURN(uint32_t magic, in.read<uint32_t>());
  if (magic != kBibcMagic) return Error("Invalid BigInt2 bytecode: bad magic");
  ORNIX_ASSIGN_OR_RETURN(uint32_t version, in.read<uint32_t>());
  if (version != kBibcVersion) return Error("Invalid BigInt2 bytecode: unsupported version");
  ORNIX_ASSIGN_OR_RETURN(uint32_t input_count, in.read<uint32_t>());
  ORNIX_ASSIGN_OR_RETURN(uint32_t type_count, in.read<uint32_t>());
  ORNIX_ASSIGN_OR_RETURN(uint32_t constant_count, in.read<uint32_t>());
  ORNIX_ASSIGN_OR_RETURN(uint32_t op_count, in.read<uint32_t>());

  // The counts are the guest's: records are read as they come, never reserved in advance,
  // so a count larger than the bytes fails at the end of the bytes.
  BibcProgram p;
  for (uint32_t i = 0; i < input_count; ++i) {
    BibcInput r;
    ORNIX_ASSIGN_OR_RETURN(r.word0, in.read<uint64_t>());
    ORNIX_ASSIGN_OR_RETURN(r.word1, in.read<uint32_t>());
    ORNIX_ASSIGN_OR_RETURN(r.half0, in.read<uint16_t>());
    ORNIX_ASSIGN_OR_RETURN(uint16_t flag, in.read<uint16_t>());
    r.flag = flag != 0;
    p.inputs.push_back(r);
  }
  for (uint32_t i = 0; i < type_count; ++i) {
    BibcType t;
    for (uint64_t& w : t.words) {
      ORNIX_ASSIGN_OR_RETURN(w, in.read<uint64_t>());
    }
    p.types.push_back(t);
  }
  for (uint32_t i = 0; i < constant_count; ++i) {
    ORNIX_ASSIGN_OR_RETURN(uint64_t c, in.read<uint64_t>());
    p.constants.push_back(c);
  }
  for (uint32_t i = 0; i < op_count; ++i) {
    ORNIX_ASSIGN_OR_RETURN(uint64_t w, in.read<uint64_t>());
    // Unknown kinds are refused here, so eval's default branch only meets the arithmetic kinds.
    uint32_t kind = w & 0xF;
    if (!is_known_kind(kind)) return Error("Invalid BigInt2 bytecode");
    // Splits the op word following the layout in bibc.h, into fields 12, 24 and 24 bits wide.
    p.ops.push_back(BibcOp{static_cast<BibcOpKind>(kind), static_cast<uint32_t>((w >> 4) & 0xFFF),
                           static_cast<uint32_t>((w >> 16) & 0xFFFFFF),
                           static_cast<uint32_t>((w >> 40) & 0xFFFFFF)});
  }
  return p;
}

Result<BigIntWitness> BibcProgram::eval(BibcMemory& memory, uint32_t mode) const {
  // Holds one value per op, indexed by op position. A Store leaves its slot at 0.
  std::vector<mpz_class> values(ops.size());
  BigIntWitness witness;
  Budget budget;
  for (size_t i = 0; i < ops.size(); ++i) {
    const BibcOp& op = ops[i];
    switch (op.kind) {
      case BibcOpKind::kConst: {
        // The sum is taken in 64 bits so a large a cannot wrap past the check. The op uses
        // constants a through a+b-1.
        if (uint64_t{op.a} + op.b > constants.size()) return Error("Invalid BigInt2 constant range");
        ORNIX_TRY(budget.value_bits(uint64_t{op.b} * 64));
        mpz_class v;
        if (op.b != 0)
          mpz_import(v.get_mpz_t(), op.b, -1, sizeof(uint64_t), 0, 0, constants.data() + op.a);
        values[i] = std::move(v);
        break;
      }
      case BibcOpKind::kLoad: {
        ORNIX_ASSIGN_OR_RETURN(values[i], eval_load(*this, op, memory, mode, budget));
        break;
      }
      case BibcOpKind::kStore:
        ORNIX_TRY(eval_store(*this, op, values, memory, mode, budget, witness));
        break;
      default: {
        // Operands must name earlier ops, so each value exists before it is used.
        if (op.a >= i || op.b >= i) return Error("Invalid BigInt2 operand");
        ORNIX_ASSIGN_OR_RETURN(values[i], eval_arith(op, values[op.a], values[op.b], budget));
        break;
      }
    }
    // Every op is charged its result's size, after its own charges for loads or stores.
    ORNIX_TRY(budget.spend(word_length(values[i])));
  }
  return witness;
}

}  // namespace ornix::rv32im
