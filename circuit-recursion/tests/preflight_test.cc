// Small programs made with the builder, run through the preflight: their output words equal
// the native computation of the same values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "circuit-recursion/builder/program_builder.h"
#include "circuit-recursion/tests/test_programs.h"
#include "circuit-recursion/preflight/recursion_preflight.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::recursion {
namespace {

// Copies of the preflight's results, kept after the preflight itself is gone.
struct Ran {
  std::vector<uint32_t> output;
  std::vector<RowRecord> records;
  std::vector<FpExt> iop_values;
};

// The program is finished with the zero cell as both arguments and run whole through the
// preflight. A failed build or run is reported without stopping the test, so the output comparison
// still runs.
Ran run(ProgramBuilder& b, std::vector<uint32_t> input = {}) {
  auto prog = b.finish(kZeroCell, kZeroCell);
  EXPECT_TRUE(prog.ok());
  RecursionPreflight pf{WordQueue(input)};
  Status s = pf.run(prog->code);
  EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error().to_string());
  return Ran{pf.output(), pf.records(), pf.iop_values()};
}

void output_ext(ProgramBuilder& b, Cell c) {
  // k = 0..3 gives the pairs (0,0), (0,1), (1,0), (1,1), which outputs the four elements in the
  // same order `canon` lists them.
  for (uint32_t k = 0; k < 4; ++k) b.output(b.extract(c, k / 2, k % 2));
}
std::vector<uint32_t> canon(const FpExt& v) { return {v[0].as_u32(), v[1].as_u32(), v[2].as_u32(), v[3].as_u32()}; }

TEST(PreflightTest, EveryMicroOpMatchesNativeArithmetic) {
  const FpExt x(Fp(3), Fp(5), Fp(7), Fp(11)), y(Fp(100), Fp(200), Fp(300), Fp(400));
  ProgramBuilder b;
  // Extension values built from CONST pairs: (c0, c1) + X^2 * (c2, c3).
  const Cell xlo = b.konst(x[0], x[1]), xhi = b.konst(x[2], x[3]);
  const Cell ylo = b.konst(y[0], y[1]), yhi = b.konst(y[2], y[3]);
  // The pair (0, 1) is the generator X; its square lifts `xhi` and `yhi` into the upper two
  // elements.
  const Cell gen = b.konst(Fp(0), Fp(1));
  const Cell gen2 = b.mul(gen, gen);
  const Cell xv = b.add(xlo, b.mul(xhi, gen2));
  const Cell yv = b.add(ylo, b.mul(yhi, gen2));
  const Cell sum = b.add(xv, yv), diff = b.sub(xv, yv), prod = b.mul(xv, yv), inverse = b.inv(xv);
  b.eq(b.mul(inverse, xv), b.konst(Fp(1)));
  // The result is one, because element 0 is zero even though element 1 is 9; the nonzero `xv`
  // gives zero, and the inverse of zero is zero.
  const Cell zero_test = b.is_zero(b.konst(Fp(0), Fp(9)));  // only element 0 counts
  const Cell nonzero_test = b.is_zero(xv);
  const Cell inv_zero = b.inv(kZeroCell);
  for (Cell c : {sum, diff, prod, inverse, zero_test, nonzero_test, inv_zero}) output_ext(b, c);
  // SELECT over an array of three with step 2 picks start + index * 2.
  const Cell arr = b.const_block(std::vector<std::array<Fp, 2>>{{Fp(40), Fp(41)}, {Fp(0), Fp(0)}, {Fp(50), Fp(51)},
                                                                  {Fp(0), Fp(0)}, {Fp(60), Fp(61)}});
  // Index 2 with step 2 picks entry 4, (60, 61); index 0 picks entry 0, (40, 41).
  output_ext(b, b.select(b.konst(Fp(2)), arr, 2));
  output_ext(b, b.select(kZeroCell, arr, 2));
  // MIX_RNG: a fresh mix, then one chained to it.
  const Cell m0 = b.mix_rng(b.konst(Fp(3), Fp(5)), b.konst(Fp(13), Fp(17)), false);
  const Cell a3 = b.konst(Fp(3), Fp(5)), b3 = b.konst(Fp(13), Fp(17));
  const Cell first = b.mix_rng(a3, b3, false);
  const Cell chained = b.mix_rng(b3, a3, true);
  for (Cell c : {m0, first, chained}) b.output(c);
  Ran r = run(b);

  const Fp k = Fp(1u << 16);
  // Each operand half is shifted in by 2^16, high half first: prev·k^4 + a1·k^3 + a0·k^2 + b1·k +
  // b0, in the field.
  auto mix = [&](Fp prev, Fp a0, Fp a1, Fp b0, Fp b1) { return (((prev * k + a1) * k + a0) * k + b1) * k + b0; };
  const Fp v0 = mix(Fp(), Fp(3), Fp(5), Fp(13), Fp(17));
  const Fp v1 = mix(v0, Fp(13), Fp(17), Fp(3), Fp(5));
  std::vector<uint32_t> want;
  for (const FpExt& v : {x + y, x - y, x * y, x.inv(), FpExt::one(), FpExt::zero(), FpExt::zero()}) {
    auto c = canon(v);
    want.insert(want.end(), c.begin(), c.end());
  }
  // The two SELECT results, each as four elements.
  for (uint32_t w : {60u, 61u, 0u, 0u, 40u, 41u, 0u, 0u}) want.push_back(w);
  for (Fp v : {v0, v0, v1}) want.push_back(v.as_u32());
  EXPECT_EQ(r.output, want);
}

TEST(PreflightTest, ReadIopLayoutsAndConversion) {
  struct Case {
    IopLayout layout;
    uint32_t count;
    bool as_integer;
    std::vector<uint32_t> input;
    std::vector<std::vector<uint32_t>> items;  // canonical values of each item
  };
  const Fp one = Fp::one();
  // With `as_integer` a word is taken as an integer below p; without it the word is the raw form,
  // so `one.raw()` reads back as 1. kHalves splits a word low half first: 0x00020001 gives (1, 2).
  // kItemMajor keeps each item's four words together. kElemMajor stores element j of item i at
  // j·count + i, so item 0 is 1, 3, 5, 7.
  const std::vector<Case> cases = {
      {IopLayout::kOneWord, 2, true, {7, 0x80000000u}, {{7, 0, 0, 0}, {0x80000000u % Fp::kP, 0, 0, 0}}},
      {IopLayout::kOneWord, 1, false, {one.raw()}, {{1, 0, 0, 0}}},
      {IopLayout::kHalves, 2, false, {0x00020001, 0xFFFF0003}, {{1, 2, 0, 0}, {3, 0xFFFF, 0, 0}}},
      {IopLayout::kItemMajor, 2, true, {1, 2, 3, 4, 5, 6, 7, 8}, {{1, 2, 3, 4}, {5, 6, 7, 8}}},
      {IopLayout::kElemMajor, 2, true, {1, 2, 3, 4, 5, 6, 7, 8}, {{1, 3, 5, 7}, {2, 4, 6, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.layout));
    ProgramBuilder b;
    b.read_header(c.count, c.layout);
    for (uint32_t i = 0; i < c.count; ++i) output_ext(b, b.read_body(c.as_integer));
    Ran r = run(b, c.input);
    std::vector<uint32_t> want;
    for (const auto& item : c.items) want.insert(want.end(), item.begin(), item.end());
    EXPECT_EQ(r.output, want);
    // One input value is recorded per item read.
    EXPECT_EQ(r.iop_values.size(), c.count);
  }
}

TEST(PreflightTest, RowRecordsCarryIopCursorsAndRunStarts) {
  ProgramBuilder b;
  b.read_header(3, IopLayout::kOneWord);  // row 2: the header and two bodies
  const Cell a = b.read_body(true), c = b.read_body(true);
  const Cell d = b.read_body(true);  // row 3: one body and two fresh mixes
  b.mix_rng(a, c, false);
  b.mix_rng(d, a, false);
  b.mix_rng(c, d, true);  // row 4 continues the chain of row 3
  b.hash_pair(Cell{1}, Cell{1});  // Poseidon2 rows continue their block
  Ran r = run(b, {1, 2, 3});
  struct Want {
    size_t row;
    uint32_t cursor, run_start;
  };
  // The cursor counts the input values read before the row: row 3 starts at 2 after row 2's two
  // bodies. A `run_start` of 1 opens a new run and 0 continues one. Row 4 continues row 3's chain,
  // rows 5 to 12 are the Poseidon2 block, and row 13, the first global row by the count below,
  // opens a new run.
  for (const Want& w : {Want{0, 0, 1}, Want{1, 0, 1}, Want{2, 0, 1}, Want{3, 2, 1}, Want{4, 3, 0}, Want{5, 3, 0},
                        Want{12, 3, 0}, Want{13, 3, 1}}) {
    ASSERT_LT(w.row, r.records.size());
    EXPECT_EQ(r.records[w.row].iop_cursor, w.cursor) << w.row;
    EXPECT_EQ(r.records[w.row].run_start, w.run_start) << w.row;
  }
  EXPECT_EQ(r.records.size(), 18u);  // WOM_INIT, 4 micro, 2 loads, 5 rounds, output, 4 globals, WOM_FINI
}

Digest digest_of_words(uint32_t seed) {
  Digest d;
  // Deterministic words for a seed, each reduced below `Fp::kP` so it is a field element.
  for (uint32_t i = 0; i < 8; ++i) d.words[i] = (seed * 0x9E3779B1u + i * 0x85EBCA77u) % Fp::kP;
  return d;
}

TEST(PreflightTest, Poseidon2HashPairMatchesTheSuite) {
  const Digest left = digest_of_words(1), right = digest_of_words(2);
  ProgramBuilder b;
  b.read_header(16, IopLayout::kOneWord);
  std::vector<Cell> cells;
  for (int i = 0; i < 16; ++i) cells.push_back(b.read_body(true));
  // The builder wants each digest at 8 consecutive cells: the bodies are.
  const Cell out = b.hash_pair(cells[0], cells[8]);
  for (uint32_t i = 0; i < 8; ++i) b.output(Cell{out.addr + i});
  std::vector<uint32_t> input(left.words.begin(), left.words.end());
  input.insert(input.end(), right.words.begin(), right.words.end());
  Ran r = run(b, input);
  const Digest want = Poseidon2HashFn().hash_pair(left, right);
  EXPECT_EQ(r.output, std::vector<uint32_t>(want.words.begin(), want.words.end()));
}

TEST(PreflightTest, Poseidon2SpongeMatchesTheSuite) {
  // Lengths of 0, 8 and 16, and 40, which is not a multiple of 16; with n = 0 no header is read
  // and the empty slice is hashed.
  for (size_t n : {0, 8, 16, 40}) {
    SCOPED_TRACE(n);
    std::vector<Fp> elems;
    std::vector<uint32_t> input;
    for (size_t i = 0; i < n; ++i) {
      elems.push_back(Fp(static_cast<uint32_t>(1000 + 7 * i)));
      // The raw form is queued, so `read_body(false)` yields exactly these elements.
      input.push_back(elems.back().raw());
    }
    ProgramBuilder b;
    std::vector<Cell> cells;
    if (n) b.read_header(static_cast<uint32_t>(n), IopLayout::kOneWord);
    for (size_t i = 0; i < n; ++i) cells.push_back(b.read_body(false));
    const Cell out = b.hash_elems(cells);
    for (uint32_t i = 0; i < 8; ++i) b.output(Cell{out.addr + i});
    Ran r = run(b, input);
    const Digest want = Poseidon2HashFn().hash_elem_slice(elems);
    EXPECT_EQ(r.output, std::vector<uint32_t>(want.words.begin(), want.words.end()));
  }
}

TEST(PreflightTest, Sha256MatchesTheStandard) {
  // The short message fits in one block; the 56-character one needs a second block after padding.
  for (const std::string msg : {"abc", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"}) {
    SCOPED_TRACE(msg);
    ProgramBuilder b;
    std::vector<Cell> words = message_cells(b, msg);
    const size_t before = b.rows();
    const Cell out = b.sha256(words);
    // The constants come first, then one unbroken run of 4 + 68 per block rows.
    EXPECT_GE(b.rows() - before, 4 + 68 * (words.size() / 16));
    for (uint32_t i = 0; i < 8; ++i) {
      // Each digest word is output as its two 16-bit halves, low half first, matching `halves`
      // below.
      b.output(b.extract(Cell{out.addr + i}, 0, 0));
      b.output(b.extract(Cell{out.addr + i}, 0, 1));
    }
    Ran r = run(b);
    const Digest want = sha256_hash_bytes(std::span(reinterpret_cast<const uint8_t*>(msg.data()), msg.size()));
    std::vector<uint32_t> halves;
    for (uint32_t w : want.words) {
      halves.push_back(w & 0xFFFF);
      halves.push_back(w >> 16);
    }
    EXPECT_EQ(r.output, halves);
  }
}

TEST(PreflightTest, BitExtractionWithBitAndElem) {
  const uint32_t value = 0x5A5A1234;  // below p
  ProgramBuilder b;
  const Cell v = b.konst(Fp(value));
  for (uint32_t k : {0u, 2u, 4u, 9u, 30u}) {
    // Masking with 2^k keeps bit k as its value; multiplying by the inverse of 2^k turns it into 0
    // or 1.
    const Cell masked = b.bit_and_elem(v, b.konst(Fp(1u << k)));
    b.output(masked);
    b.output(b.mul(masked, b.konst(Fp(1u << k).inv())));
  }
  // p − 1 ANDed with itself stays p − 1, the largest field element.
  const Cell top = b.bit_and_elem(b.konst(Fp(Fp::kP - 1)), b.konst(Fp(Fp::kP - 1)));
  b.output(top);
  Ran r = run(b);
  std::vector<uint32_t> want;
  for (uint32_t k : {0u, 2u, 4u, 9u, 30u}) {
    want.push_back(value & (1u << k));
    want.push_back((value >> k) & 1);
  }
  want.push_back(Fp::kP - 1);
  EXPECT_EQ(r.output, want);
}

}  // namespace
}  // namespace ornix::recursion
