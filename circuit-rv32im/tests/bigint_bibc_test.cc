// The "bibc" bytecode of the BigInt2 accelerator: decoding, evaluation against GMP, and the
// limits that keep a hostile program from exhausting the host.
#include "circuit-rv32im/execute/bibc.h"

#include "circuit-rv32im/execute/memory_map.h"
#include "circuit-rv32im/tests/bigint_program_builder.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <vector>

namespace ornix::rv32im {
namespace {

// Op kinds used below. Decode refuses kinds 0, 1, 5, 6, 7, 13 and 15, and kind 2 is the one
// checked against the constant range.
constexpr uint32_t kAdd = 8, kSub = 9, kMul = 10, kRem = 11, kQuo = 12, kInv = 14;

// Machine registers and guest words for evaluation.
class FakeMemory final : public BibcMemory {
 public:
  uint32_t machine_register(uint32_t index) override { return regs[index]; }
  Result<uint32_t> load_word(uint32_t w) override {
    loads.push_back(w);
    if (w > 0x3FFFFFFF) return Error("Invalid load address: " + hex_word_addr(w));
    auto it = words.find(w);
    return it == words.end() ? 0u : it->second;
  }
  // Writes v as nwords 32-bit limbs, least significant first. Zero is skipped because mpz_export
  // writes no limbs for it, and the zero-filled buffer pads short values.
  void put(uint32_t word_addr, const mpz_class& v, uint32_t nwords) {
    std::vector<uint32_t> limbs(nwords, 0);
    size_t count = 0;
    if (v != 0) mpz_export(limbs.data(), &count, -1, 4, 0, 0, v.get_mpz_t());
    for (uint32_t i = 0; i < nwords; ++i) words[word_addr + i] = limbs[i];
  }
  std::array<uint32_t, 32> regs{};
  std::map<uint32_t, uint32_t> words;
  std::vector<uint32_t> loads;
};

// Decode errors are returned before any evaluation. Below, mode 1 is used for machine mode and 0
// for user mode.
Result<BigIntWitness> run(const ProgramBuilder& p, FakeMemory& mem, uint32_t mode = 0) {
  ORNIX_ASSIGN_OR_RETURN(BibcProgram prog, BibcProgram::decode(p.bytes()));
  return prog.eval(mem, mode);
}

// The magnitude held by witness blocks from word address `addr` on.
mpz_class witness_value(const BigIntWitness& w, uint32_t addr, uint32_t blocks) {
  std::vector<uint32_t> limbs;
  for (uint32_t b = 0; b < blocks; ++b) {
    auto it = w.find(addr + 4 * b);
    if (it == w.end()) return -1;
    limbs.insert(limbs.end(), it->second.begin(), it->second.end());
  }
  mpz_class v;
  mpz_import(v.get_mpz_t(), limbs.size(), -1, 4, 0, 0, limbs.data());
  return v;
}

// Register x10 holds a byte address, while witness keys and mem.loads use word addresses, so
// expected keys appear as kBase / 4 plus a word offset.
constexpr uint32_t kBase = 0x20000;  // byte address in register x10
constexpr uint32_t kReg = 10;

TEST(BigIntBibc, DecodeAcceptsAndRefuses) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;  // nullptr: decodes
    size_t ops = 0;
  };
  ProgramBuilder empty;
  ProgramBuilder two_ops;
  two_ops.types = {16};
  two_ops.konst({5});
  two_ops.add(ProgramBuilder::op(kAdd, 0, 0, 0));
  std::vector<uint8_t> trailing = two_ops.bytes();
  trailing.insert(trailing.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
  std::vector<uint8_t> truncated = two_ops.bytes();
  truncated.pop_back();
  ProgramBuilder bad_kind = two_ops;
  bad_kind.ops.back() = ProgramBuilder::op(13, 0, 0, 0);
  ProgramBuilder with_inputs = two_ops;
  with_inputs.inputs = 3;
  ProgramBuilder bad_magic = empty;
  bad_magic.magic = 0x63626963;
  ProgramBuilder bad_version = empty;
  bad_version.version = 2;
  std::vector<uint8_t> huge_counts = empty.bytes();
  // The op count is the sixth header word (bytes 20..23). Setting it to 0xFFFFFFFF must end in the
  // short-read error, like a truncated program.
  huge_counts[20] = huge_counts[21] = huge_counts[22] = huge_counts[23] = 0xFF;  // op_count

  const std::vector<Case> cases = {
      {"nothing at all", {}, "failed to fill whole buffer"},
      {"six words, no ops", empty.bytes(), nullptr, 0},
      {"two ops", two_ops.bytes(), nullptr, 2},
      {"bytes after the last op ignored", trailing, nullptr, 2},
      {"input records are read", with_inputs.bytes(), nullptr, 2},
      {"ends inside an op", truncated, "failed to fill whole buffer"},
      {"unknown op kind, last op", bad_kind.bytes(), "Invalid BigInt2 bytecode"},
      {"wrong magic", bad_magic.bytes(), "Invalid BigInt2 bytecode: bad magic"},
      {"wrong version", bad_version.bytes(), "Invalid BigInt2 bytecode: unsupported version"},
      {"counts larger than the bytes", huge_counts, "failed to fill whole buffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<BibcProgram> p = BibcProgram::decode(c.bytes);
    if (c.error == nullptr) {
      ASSERT_TRUE(p.ok()) << p.error().to_string();
      EXPECT_EQ(p->ops.size(), c.ops);
    } else {
      ASSERT_FALSE(p.ok());
      EXPECT_EQ(p.error().message(), c.error);
    }
  }
  // Kinds outside the defined set are refused even when they are the only op.
  for (uint32_t kind : {0u, 1u, 5u, 6u, 7u, 13u, 15u}) {
    ProgramBuilder b;
    b.add(ProgramBuilder::op(kind, 0, 0, 0));
    EXPECT_FALSE(BibcProgram::decode(b.bytes()).ok()) << kind;
  }
}

// Stores value op `v` as a one-block witness and returns the block.
std::array<uint32_t, 4> stored_block(ProgramBuilder p, uint32_t v) {
  // Uses a one-block type of 16 bytes unless the caller set types, and stores op v through x10 at
  // block offset 0. Any outcome other than exactly one block returns the 0xDEAD marker so the
  // comparison fails.
  if (p.types.empty()) p.types = {16};
  p.store(0, kReg, 0, v);
  FakeMemory mem;
  mem.regs[kReg] = kBase;
  Result<BigIntWitness> w = run(p, mem);
  EXPECT_TRUE(w.ok()) << w.error().to_string();
  if (!w.ok() || w->size() != 1) return {0xDEAD, 0, 0, 0};
  return w->begin()->second;
}

TEST(BigIntBibc, ArithmeticSigns) {
  struct Case {
    const char* name;
    uint32_t kind;
    int64_t a, b;
    int64_t result;  // the stored block holds its magnitude
  };
  // Quotient and remainder truncate toward zero, and the remainder takes the dividend's sign: -7
  // by 3 gives -2 and -1, while 7 by -3 gives -2 and 1. Only magnitudes are stored, so inverting
  // -3 mod 7 shows the same block as inverting 3, namely 5 (3 * 5 = 15 ≡ 1), as does 10 ≡ 3.
  const std::vector<Case> cases = {
      {"rem of a negative", kRem, -7, 3, -1},   {"quo of a negative", kQuo, -7, 3, -2},
      {"quo by a negative", kQuo, 7, -3, -2},   {"rem by a negative", kRem, 7, -3, 1},
      {"inverse", kInv, 10, 7, 5},              {"inverse of a negative", kInv, -3, 7, 5},
      {"sub below zero", kSub, 5, 12, -7},      {"mul of negatives", kMul, -6, -7, 42},
      {"add", kAdd, -9, 4, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramBuilder p;
    // Negative numbers as 0 - |x|.
    auto value = [&](int64_t x) {
      uint32_t mag = p.konst({uint64_t(x < 0 ? -x : x)});
      if (x >= 0) return mag;
      uint32_t zero = p.konst({});
      return p.arith(kSub, zero, mag);
    };
    uint32_t a = value(c.a);
    uint32_t b = value(c.b);
    uint32_t r = p.arith(c.kind, a, b);
    uint64_t mag = uint64_t(c.result < 0 ? -c.result : c.result);
    // The 64-bit magnitude fills the two low words of the block, low word first.
    EXPECT_EQ(stored_block(p, r), (std::array<uint32_t, 4>{uint32_t(mag), uint32_t(mag >> 32), 0, 0}));
  }
}

TEST(BigIntBibc, EvaluationFailures) {
  struct Case {
    const char* name;
    std::function<void(ProgramBuilder&)> build;
    const char* error;
    uint32_t base = kBase;
    uint32_t mode = 0;
  };
  // An inverse with no solution (2 mod 4) or of zero (7 mod 7) reports "divide by zero", as rem
  // and quo by zero do. Operands must name earlier ops, so op 1 naming op 1 fails. The only type
  // is index 0, and registers run from 0 to 31.
  const std::vector<Case> cases = {
      {"inverse without one", [](ProgramBuilder& p) { p.arith(kInv, p.konst({2}), p.konst({4})); },
       "divide by zero"},
      {"inverse of zero", [](ProgramBuilder& p) { p.arith(kInv, p.konst({7}), p.konst({7})); },
       "divide by zero"},
      {"rem by zero", [](ProgramBuilder& p) { p.arith(kRem, p.konst({7}), p.konst({})); },
       "divide by zero"},
      {"quo by zero", [](ProgramBuilder& p) { p.arith(kQuo, p.konst({7}), p.konst({})); },
       "divide by zero"},
      {"operand names a later op", [](ProgramBuilder& p) { p.arith(kAdd, 0, 1); p.konst({1}); },
       "Invalid BigInt2 operand"},
      {"operand names itself", [](ProgramBuilder& p) { p.konst({1}); p.arith(kAdd, 0, 1); },
       "Invalid BigInt2 operand"},
      {"constants out of range", [](ProgramBuilder& p) { p.add(ProgramBuilder::op(2, 0, 0, 1)); },
       "Invalid BigInt2 constant range"},
      {"type out of range", [](ProgramBuilder& p) { p.load(1, kReg, 0); }, "Invalid BigInt2 type index"},
      {"register out of range", [](ProgramBuilder& p) { p.load(0, 32, 0); }, "Invalid BigInt2 register"},
      {"stored value out of range", [](ProgramBuilder& p) { p.store(0, kReg, 0, 5); },
       "Invalid BigInt2 operand"},
      {"unaligned base", [](ProgramBuilder& p) { p.load(0, kReg, 0); },
       "0x00020002 is an unaligned address", kBase + 2},
      {"below 0x10000", [](ProgramBuilder& p) { p.load(0, kReg, 0); }, "Invalid bigint address", 0xFFF0},
      {"below 0x10000 in machine mode", [](ProgramBuilder& p) { p.store(0, kReg, 0, 0); },
       "Invalid bigint address", 0xFFF0, 1},
      {"kernel area in user mode", [](ProgramBuilder& p) { p.load(0, kReg, 0); },
       "Invalid bigint address", 0xBFFF0000},
      {"non-zero value, no bytes",
       [](ProgramBuilder& p) { p.types = {0}; p.store(0, kReg, 0, p.konst({1})); },
       "bigint_store: count (0 bytes) too small for value (4 bytes)"},
      {"five limbs in one block",
       [](ProgramBuilder& p) { p.types = {16}; p.store(0, kReg, 0, p.konst({1, 2, 1})); },
       "bigint_store: count (16 bytes) too small for value (20 bytes)"},
      {"load past the last word", [](ProgramBuilder& p) { p.types = {32}; p.load(0, kReg, 0); },
       "Invalid load address: $0x40000000", 0xFFFFFFF0, 1},
  };
  // The default base 0x20000 is valid, and the address cases override it. 0x20002 is unaligned,
  // and 0xFFF0 is below 0x10000 in both modes. 0xBFFF0000 is refused in user mode, and a 32-byte
  // load at 0xFFFFFFF0 in machine mode reaches word 0x40000000 in its second block. konst({1, 2,
  // 1}) is 2^128 + 2^65 + 1, which needs five words (20 bytes).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramBuilder p;
    p.types = {16};
    c.build(p);
    FakeMemory mem;
    mem.regs[kReg] = c.base;
    Result<BigIntWitness> w = run(p, mem, c.mode);
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error().message(), c.error);
  }
}

TEST(BigIntBibc, LoadsAndStores) {
  // Const over (5, 1) is 2^64 + 5.
  {
    ProgramBuilder p;
    const uint32_t v = p.konst({5, 1});
    // konst limbs are 64-bit, least significant first, so {5, 1} splits into the words 5, 0, 1, 0.
    EXPECT_EQ(stored_block(p, v), (std::array<uint32_t, 4>{5, 0, 1, 0}));
  }
  // 2^32 with byte_count 4 still takes one whole block.
  {
    ProgramBuilder p;
    p.types = {4};
    const uint32_t v = p.konst({1ull << 32});
    EXPECT_EQ(stored_block(p, v), (std::array<uint32_t, 4>{0, 1, 0, 0}));
  }
  // A negative value stores its magnitude; a later op (or the store itself) stores zero.
  {
    ProgramBuilder p;
    uint32_t v = p.arith(kSub, p.konst({}), p.konst({5}));
    EXPECT_EQ(stored_block(p, v), (std::array<uint32_t, 4>{5, 0, 0, 0}));
    ProgramBuilder q;
    q.konst({9});
    // q's only constant is op 0, so the store itself becomes op 1 and names itself.
    EXPECT_EQ(stored_block(q, 1), (std::array<uint32_t, 4>{0, 0, 0, 0}));
  }
  // Zero with byte_count 0 adds nothing.
  {
    ProgramBuilder p;
    p.types = {0};
    p.store(0, kReg, 0, p.konst({}));
    FakeMemory mem;
    mem.regs[kReg] = kBase;
    Result<BigIntWitness> w = run(p, mem);
    ASSERT_TRUE(w.ok());
    EXPECT_TRUE(w->empty());
  }
  // Load sizes: byte_count 0 loads nothing, 17 loads two blocks.
  {
    ProgramBuilder p;
    p.types = {0, 17};
    p.load(0, kReg, 0);
    p.load(1, kReg, 1);
    FakeMemory mem;
    mem.regs[kReg] = kBase;
    ASSERT_TRUE(run(p, mem).ok());
    std::vector<uint32_t> want;
    // byte_count 17 rounds up to two blocks, giving eight word loads in ascending order from block
    // offset 1 (kBase / 4 + 4). The zero-byte load adds nothing to the log.
    for (uint32_t i = 0; i < 8; ++i) want.push_back(kBase / 4 + 4 + i);
    EXPECT_EQ(mem.loads, want);
  }
  // Two stores to one block keep the later; blocks come out in ascending order.
  {
    ProgramBuilder p;
    p.types = {16};
    uint32_t a = p.konst({1}), b = p.konst({2}), c = p.konst({3});
    p.store(0, kReg, 3, a);
    p.store(0, kReg, 1, b);
    p.store(0, kReg, 3, c);
    FakeMemory mem;
    mem.regs[kReg] = kBase;
    Result<BigIntWitness> w = run(p, mem);
    ASSERT_TRUE(w.ok());
    ASSERT_EQ(w->size(), 2u);
    // Store offsets count 16-byte blocks: offset 1 is word kBase / 4 + 4 and offset 3 is word
    // kBase / 4 + 12.
    EXPECT_EQ(w->begin()->first, kBase / 4 + 4);
    EXPECT_EQ(w->begin()->second[0], 2u);
    EXPECT_EQ(w->rbegin()->first, kBase / 4 + 12);
    EXPECT_EQ(w->rbegin()->second[0], 3u);
  }
  // Only the block address is checked: a range that starts 16 bytes below 0xBFFF0000 may
  // run past it in user mode; at 0xBFFF0000 machine mode is needed.
  {
    ProgramBuilder p;
    p.types = {64};
    p.load(0, kReg, 0);
    FakeMemory mem;
    mem.regs[kReg] = 0xBFFF0000 - 16;
    // Mode 0 is user mode and mode 1 is machine mode; the 64-byte range here ends 48 bytes past
    // 0xBFFF0000.
    EXPECT_TRUE(run(p, mem, 0).ok());
    mem.regs[kReg] = 0xBFFF0000;
    EXPECT_FALSE(run(p, mem, 0).ok());
    EXPECT_TRUE(run(p, mem, 1).ok());
  }
}

TEST(BigIntBibc, ModularArithmeticAgainstGmp) {
  // Witness of (a * b) mod n, the quotient, and a^-1 mod n, for 256-bit operands.
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(42);
  for (int round = 0; round < 20; ++round) {
    // Setting the low bit makes n odd and non-zero, and a and b are drawn from [0, n).
    mpz_class n = rng.get_z_bits(256) | 1;
    mpz_class a = rng.get_z_range(n), b = rng.get_z_range(n);
    ProgramBuilder p;
    // Type 0 is 32 bytes (two blocks) for the operands, remainder, quotient and inverse. Type 1 is
    // 64 bytes (four blocks) for the product of two 256-bit values. Load offsets of 0, 2 and 4
    // blocks match the word offsets 0, 8 and 16 written by put.
    p.types = {32, 64};
    uint32_t va = p.load(0, kReg, 0), vb = p.load(0, kReg, 2), vn = p.load(0, kReg, 4);
    uint32_t prod = p.arith(kMul, va, vb);
    // The results land at blocks 8, 10, 12 and 16, which are the word offsets 32, 40, 48 and 64
    // checked below.
    p.store(0, kReg, 8, p.arith(kRem, prod, vn));
    p.store(0, kReg, 10, p.arith(kQuo, prod, vn));
    p.store(0, kReg, 12, p.arith(kInv, va, vn));
    p.store(1, kReg, 16, prod);
    FakeMemory mem;
    mem.regs[kReg] = kBase;
    mem.put(kBase / 4, a, 8);
    mem.put(kBase / 4 + 8, b, 8);
    mem.put(kBase / 4 + 16, n, 8);
    Result<BigIntWitness> w = run(p, mem);
    mpz_class inv;
    // An a that shares a factor with n, or is zero, fails the whole evaluation, so no partial
    // witness is checked.
    const bool invertible = mpz_invert(inv.get_mpz_t(), a.get_mpz_t(), n.get_mpz_t()) != 0;
    if (!invertible) {
      ASSERT_FALSE(w.ok());
      continue;
    }
    ASSERT_TRUE(w.ok()) << w.error().to_string();
    const uint32_t base = kBase / 4;
    const mpz_class ab = a * b;
    // The quotient fits in 256 bits because a * b < n^2.
    EXPECT_EQ(witness_value(*w, base + 32, 2).get_str(16), mpz_class(ab % n).get_str(16));
    EXPECT_EQ(witness_value(*w, base + 40, 2).get_str(16), mpz_class(ab / n).get_str(16));
    EXPECT_EQ(witness_value(*w, base + 48, 2).get_str(16), inv.get_str(16));
    EXPECT_EQ(witness_value(*w, base + 64, 4).get_str(16), ab.get_str(16));
  }
}

TEST(BigIntBibc, HostileProgramsEndWithAnError) {
  // Repeated squaring would need exponential memory.
  {
    ProgramBuilder p;
    uint32_t v = p.konst({0xFFFFFFFFFFFFFFFFull});
    // Each squaring roughly doubles the bit length, so forty of them starting from 64 bits would
    // need about 2^46 bits; eval must stop with an error instead.
    for (int i = 0; i < 40; ++i) v = p.arith(kMul, v, v);
    FakeMemory mem;
    Result<BigIntWitness> w = run(p, mem);
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error().message(), "bigint value too large");
  }
  // A store whose byte count covers most of memory.
  {
    ProgramBuilder p;
    // 0xF0000000 bytes is 0x0F000000 blocks to store.
    p.types = {0xF0000000};
    p.store(0, kReg, 0, p.konst({1}));
    FakeMemory mem;
    mem.regs[kReg] = kBase;
    Result<BigIntWitness> w = run(p, mem);
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error().message(), "bigint program exceeds its work budget");
  }
  // A load of 1 GiB.
  {
    ProgramBuilder p;
    p.types = {0x40000000};
    p.load(0, kReg, 0);
    FakeMemory mem;
    mem.regs[kReg] = kBase;
    Result<BigIntWitness> w = run(p, mem);
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error().message(), "bigint value too large");
    // The refusal comes before any word is read, as the empty load log shows.
    EXPECT_TRUE(mem.loads.empty());
  }
}

}  // namespace
}  // namespace ornix::rv32im
