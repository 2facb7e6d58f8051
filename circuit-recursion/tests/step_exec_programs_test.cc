// Builder programs through the preflight and witness generation with the row kernel: every
// memory access a row hands on agrees with the memory the preflight computed natively, each
// row kind hands on its number of accesses, every mode gives the same witness, and the
// outputs hold the two digests of SET_GLOBAL.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "circuit-recursion/tests/kernel_harness.h"
#include "circuit-recursion/tests/test_programs.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::recursion {
namespace {

// Expected handed-on accesses per row: 9 for micro rows and for Poseidon2 load and output rows, 4
// for SET_GLOBAL, 3 for the two bit operations, 2 for any SHA macro, and 0 otherwise, other macro
// rows included. The SHA loop relies on the SHA selectors lying in consecutive columns from
// kMacroShaInit to kMacroShaExpand.
size_t accesses_of(std::span<const Fp> row) {
  if (row[kSelMicro] != Fp::zero() || row[kSelPoseidon2Load] != Fp::zero() || row[kSelPoseidon2Output] != Fp::zero())
    return 9;
  if (row[kSelMacro] == Fp::zero()) return 0;
  if (row[kMacroSetGlobal] != Fp::zero()) return 4;
  if (row[kMacroBitAndElem] != Fp::zero() || row[kMacroBitOpShorts] != Fp::zero()) return 3;
  for (size_t c = kMacroShaInit; c <= kMacroShaExpand; ++c)
    if (row[c] != Fp::zero()) return 2;
  return 0;
}

struct Program {
  std::string name;
  std::function<RecursionProgram(ProgramBuilder&)> build;
  std::vector<uint32_t> input;
};

std::vector<Program> programs() {
  std::vector<Program> ps;
  ps.push_back({"every micro-op", [](ProgramBuilder& b) {
                  every_micro_op(b);
                  // An INV of the zero cell is added; the row tests show it writes 0.
                  b.inv(kZeroCell);
                  return b.finish(kZeroCell, kZeroCell).value();
                },
                kEveryMicroOpInput});
  ps.push_back({"hash_pair and a sponge of 40", [](ProgramBuilder& b) {
                  const Cell l = digest_cells(b, 1), r = digest_cells(b, 100);
                  const Cell h = b.hash_pair(l, r);
                  std::vector<Cell> elems;
                  // Forty distinct constants 1000, 1007, ..., 1273 feed the sponge.
                  for (uint32_t i = 0; i < 40; ++i) elems.push_back(b.konst(Fp(1000 + 7 * i)));
                  return b.finish(h, b.hash_elems(elems)).value();
                },
                {}});
  // "abc" pads to one 64-byte block. The 56-byte message pads to 120 bytes plus the 8-byte length,
  // two blocks, so both one- and two-block hashing run.
  for (std::string msg : {"abc", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"})
    ps.push_back({"sha256 of " + msg, [msg](ProgramBuilder& b) {
                    const std::vector<Cell> words = message_cells(b, msg);
                    return b.finish(b.sha256(words), b.sha256(words)).value();
                  },
                  {}});
  ps.push_back({"bit extraction", [](ProgramBuilder& b) {
                  const Cell v = b.konst(Fp(0x5A5A1234));
                  for (uint32_t k : {0u, 4u, 30u}) b.bit_and_elem(v, b.konst(Fp(1u << k)));
                  // Besides the masks 1, 16 and 2^30 on 0x5A5A1234, p - 1 ANDed with itself checks
                  // the largest field value.
                  b.bit_and_elem(b.konst(Fp(Fp::kP - 1)), b.konst(Fp(Fp::kP - 1)));
                  return b.finish(digest_cells(b, 5), digest_cells(b, 50)).value();
                },
                {}});
  return ps;
}

TEST(StepExecProgramsTest, AccessesAgreeWithTheMemoryTheModesAgree) {
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    std::vector<Fp> data0;
    // Mode 1 runs first, so its data serves as the reference the other modes must match.
    for (uint32_t mode : {1u, 0u, 2u}) {
      SCOPED_TRACE(mode);
      ProgramBuilder b;
      ProgramRun run(p.build(b), p.input, mode);
      ASSERT_TRUE(run.status.ok()) << run.status.error().to_string();
      const size_t n = run.program.rows();
      size_t handed = 0;
      for (size_t r = 0; r < n; ++r) {
        // firsts[r] indexes row r's first handed access, so a row's count is the gap to the next
        // row's first. The last row has no successor, so its expected count is assumed and only
        // added to handed.
        const size_t count = (r + 1 < n ? run.firsts[r + 1] : run.firsts[r] + accesses_of(run.program.row(r))) - run.firsts[r];
        EXPECT_EQ(count, accesses_of(run.program.row(r))) << "row " << r;
        handed += count;
      }
      // Each handed entry holds the address in word 0 and, in words 1 to 4, the raw words of the
      // four elements the preflight computed at that address.
      for (size_t i = 0; i < handed; ++i) {
        const WomArgumentRow& e = run.wom_rows[i];
        ASSERT_FALSE(e.empty()) << i;
        const FpExt& want = run.wom[e.words[0]];
        for (size_t l = 0; l < 4; ++l)
          EXPECT_EQ(e.words[1 + l], want[l].raw()) << "address " << e.words[0] << " element " << l;
      }
      // The slot after the last handed entry stays empty, so no row hands on more than counted.
      EXPECT_TRUE(run.wom_rows[handed].empty());
      // The outputs: lanes 0 and 1 of the 16 cells SET_GLOBAL read.
      const size_t fini = n - 1;
      for (size_t q = 0; q < kGlobalQuarters; ++q) {
        // The final row is n - 1, and the kGlobalQuarters rows just before it are SET_GLOBAL rows:
        // operand A gives the base address and operand B the quarter.
        const size_t row = fini - kGlobalQuarters + q;
        const uint32_t base = run.program.row(row)[kMacroOperandA].as_u32();
        const uint32_t quarter = run.program.row(row)[kMacroOperandB].as_u32();
        // Quarter q's four cells fill out[8q] to out[8q + 7], two lanes each; for example quarter
        // 2, cell 1, lane 1 goes to out[19].
        for (uint32_t i = 0; i < 4; ++i)
          for (uint32_t l = 0; l < 2; ++l) EXPECT_EQ(run.out[8 * quarter + 2 * i + l], run.wom[base + i][l]);
      }
      if (mode == 1) data0 = run.data;
      else EXPECT_TRUE(run.data == data0);
    }
  }
}

TEST(StepExecProgramsTest, ShaRowsHoldTheStandardsWorkingVariables) {
  // "abc": the SHA_EXPAND row of round t holds a and e after round t, and W_t.
  ProgramBuilder b;
  const std::vector<Cell> words = message_cells(b, "abc");
  const Cell d = b.sha256(words);
  ProgramRun run(b.finish(d, d).value(), {}, 1);
  ASSERT_TRUE(run.status.ok());
  // Round t's row is the first SHA_LOAD row plus t.
  size_t first_load = 0;
  while (run.program.row(first_load)[kMacroShaLoad] == Fp::zero()) ++first_load;
  uint32_t w[64], a = kSha256Init[0], bb = kSha256Init[1], c = kSha256Init[2], dd = kSha256Init[3],
                  e = kSha256Init[4], f = kSha256Init[5], g = kSha256Init[6], h = kSha256Init[7];
  // One padded block: 0x80 after the message, and the 24-bit length, 0x18, in the last byte.
  uint8_t msg[64] = {'a', 'b', 'c', 0x80};
  msg[63] = 0x18;
  auto rotr = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
  for (int t = 0; t < 64; ++t) {
    // Message words are read big-endian, as the standard reads them.
    if (t < 16) w[t] = uint32_t(msg[4 * t]) << 24 | msg[4 * t + 1] << 16 | msg[4 * t + 2] << 8 | msg[4 * t + 3];
    else w[t] = (rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10)) + w[t - 7] +
                (rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3)) + w[t - 16];
    const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kSha256RoundConstants[t] + w[t];
    const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & bb) ^ (a & c) ^ (bb & c));
    h = g; g = f; f = e; e = dd + t1; dd = c; c = bb; bb = a; a = t1 + t2;
    auto word = [&](size_t col) {
      uint32_t v = 0;
      // Data is column-major, with cell (col, row) at col * steps + row, and a word's 32 bit cells
      // run least significant first.
      for (size_t k = 0; k < 32; ++k) v |= run.data[(col + k) * run.steps + first_load + t].as_u32() << k;
      return v;
    };
    EXPECT_EQ(word(26), a) << t;
    EXPECT_EQ(word(60), e) << t;
    EXPECT_EQ(word(94), w[t]) << t;
  }
}

}  // namespace
}  // namespace ornix::recursion
