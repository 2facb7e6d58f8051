/*
 * Tests the Poseidon2 permutation, its batched kernel flavours, the sponge hash, the random
 * generator and the suite record, mostly by checking each fast path against the scalar
 * poseidon2_permute or Poseidon2HashFn. Known-answer states come from a fixture file, and the
 * other inputs come from seeded mt19937 generators so that failures repeat. Each batched test runs
 * every flavour the processor reports as supported and then the dispatched entry point. Output
 * buffers carry a trailing guard digest that must stay untouched. Death tests expect exit code 101
 * and a matching message.
 */
#include "zkp/core/hash/poseidon2.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "zkp/core/hash/poseidon2_constants.h"
#include "zkp/core/hash/poseidon2_kernels.h"

namespace ornix {
namespace {

using poseidon2_detail::batch_kernel_flavours;
using poseidon2_detail::BatchKernels;
using poseidon2_detail::chosen_batch_kernels;

// Reducing the generator output modulo kP keeps each raw word below kP.
Fp random_fp(std::mt19937& rng) { return Fp::from_raw(rng() % Fp::kP); }

Poseidon2State random_state(std::mt19937& rng) {
  Poseidon2State s;
  for (Fp& x : s) x = random_fp(rng);
  return s;
}

// Digest words are drawn below kP, so hash_pair accepts them (see CanonicalBoundary).
Digest random_digest(std::mt19937& rng) {
  Digest d;
  for (uint32_t& w : d.words) w = rng() % Fp::kP;
  return d;
}

// A sponge digest is the raw words of state lanes 0 to 7 after the last permutation, so expected
// digests are built this way from permutations driven by hand.
Digest head_of(const Poseidon2State& s) {
  Digest d;
  for (size_t i = 0; i < 8; ++i) d.words[i] = s[i].raw();
  return d;
}

// Batch kernels take raw 32-bit word pointers, and this views an array of states or digests as
// consecutive words.
uint32_t* words(void* p) { return static_cast<uint32_t*>(p); }

// Known answers: "input" lines of 24 canonical values, each followed by an "output" line.
TEST(Poseidon2Test, PermutationMatchesKnownAnswers) {
  // ORNIX_POSEIDON2_FIXTURE names the fixture path and must be defined when the test is built.
  std::ifstream in(ORNIX_POSEIDON2_FIXTURE);
  ASSERT_TRUE(in) << "cannot open " << ORNIX_POSEIDON2_FIXTURE;
  std::vector<std::pair<Poseidon2State, Poseidon2State>> cases;
  std::string line;
  Poseidon2State input{};
  bool have_input = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string tag;
    // Blank lines and lines whose first token starts with '#' are skipped.
    if (!(fields >> tag) || tag[0] == '#') continue;
    ASSERT_TRUE(tag == "input" || tag == "output") << line;
    Poseidon2State values;
    for (Fp& v : values) {
      std::string tok;
      // A line with fewer than 24 values fails here.
      ASSERT_TRUE(fields >> tok) << line;
      // Base 0 lets a value be written in decimal or with a 0x prefix.
      v = Fp::from_u64(std::stoull(tok, nullptr, 0));
    }
    if (tag == "input") {
      input = values;
      have_input = true;
    } else {
      // An output line needs an unpaired input line before it. Clearing have_input afterwards
      // pairs each input with one output only.
      ASSERT_TRUE(have_input) << line;
      cases.emplace_back(input, values);
      have_input = false;
    }
  }
  // At least three cases are required, so the batch below mixes distinct states.
  ASSERT_GE(cases.size(), 3u);
  std::vector<Poseidon2State> batch;
  for (const auto& [from, to] : cases) {
    Poseidon2State s = from;
    poseidon2_permute(s);
    EXPECT_EQ(s, to);
    batch.push_back(from);
  }
  // Every flavour this processor runs; a group of 16 or more states fills whole vector groups.
  while (batch.size() < 17) batch.push_back(cases[batch.size() % cases.size()].first);
  for (const BatchKernels& k : batch_kernel_flavours()) {
    if (!k.supported) continue;
    std::vector<Poseidon2State> got = batch;
    // Kernels permute in place, so each flavour gets a fresh copy of the inputs.
    k.permute_batch(words(got.data()), got.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i % cases.size()].second) << k.name << " " << i;
  }
  // The dispatched entry point runs last because it overwrites batch itself.
  poseidon2_permute_batch(batch.data(), batch.size());
  for (size_t i = 0; i < batch.size(); ++i) EXPECT_EQ(batch[i], cases[i % cases.size()].second) << i;
}

// The fastest flavour the processor supports is the one chosen, and the portable one is last.
TEST(Poseidon2BatchTest, ChoosesFastestSupportedFlavour) {
  // The chosen kernel must be the first supported flavour in list order, found by the loop below.
  auto flavours = batch_kernel_flavours();
  ASSERT_FALSE(flavours.empty());
  // The portable flavour closes the list and is always supported. This means some kernel is always
  // available and first cannot stay null.
  EXPECT_STREQ(flavours.back().name, "portable");
  EXPECT_TRUE(flavours.back().supported);
  const BatchKernels* first = nullptr;
  for (const BatchKernels& k : flavours)
    if (k.supported && first == nullptr) first = &k;
  EXPECT_EQ(&chosen_batch_kernels(), first);
  EXPECT_STREQ(poseidon2_kernel_name(), first->name);
}

// Spot checks of stored words in the round constant and internal diagonal tables. Rows 4 to 24
// must be zero in every lane except lane 0.
TEST(Poseidon2Test, ConstantTablesInMontgomeryForm) {
  EXPECT_EQ(kPoseidon2RoundConstants[0][0].as_u32(), 262278199u);
  EXPECT_EQ(kPoseidon2RoundConstants[25][0].as_u32(), 53041581u);
  EXPECT_EQ(kPoseidon2RoundConstants[28][23].as_u32(), 1380248020u);
  EXPECT_EQ(kPoseidon2RoundConstants[4][0].as_u32(), 0x1DA78EC2u);
  EXPECT_EQ(kPoseidon2RoundConstants[24][0].as_u32(), 0x6BEB839Du);
  for (size_t r = 4; r < 25; ++r)
    for (size_t i = 1; i < 24; ++i) EXPECT_EQ(kPoseidon2RoundConstants[r][i], Fp::zero());
  EXPECT_EQ(kPoseidon2InternalDiag[0].as_u32(), 0x409133F0u);
  EXPECT_EQ(kPoseidon2InternalDiag[23].as_u32(), 0x36C0E388u);
}

// Every batched flavour against the scalar permutation, for counts around multiples of 8 and 16.
TEST(Poseidon2BatchTest, PermuteBatchEqualsScalar) {
  std::mt19937 rng(1);
  // Counts include 0, values just around 8 and 16, and larger ones that leave partial tail groups.
  // For example, 1001 is 62 groups of 16 plus 9.
  for (size_t n : {0, 1, 3, 7, 8, 9, 15, 16, 17, 40, 63, 1001}) {
    std::vector<Poseidon2State> states(n);
    for (auto& s : states) s = random_state(rng);
    std::vector<Poseidon2State> want = states;
    // Expected results come from the scalar permutation, applied one state at a time.
    for (auto& s : want) poseidon2_permute(s);

    std::vector<Poseidon2State> got = states;
    poseidon2_permute_batch(got.data(), n);
    EXPECT_EQ(got, want) << "n=" << n;

    for (const BatchKernels& k : batch_kernel_flavours()) {
      if (!k.supported) continue;
      got = states;
      // got is reset from the untouched inputs before each flavour, because the previous run
      // permuted it in place.
      k.permute_batch(words(got.data()), n);
      EXPECT_EQ(got, want) << k.name << " n=" << n;
    }
  }
}

// Lanes at the extremes of the field: every word value near 0 and near p.
TEST(Poseidon2BatchTest, PermuteBatchEdgeValues) {
  // Eight word values near 0, near kP and around bit 30.
  const uint32_t edges[] = {0, 1, 2, Fp::kMontOne, Fp::kP - 2, Fp::kP - 1, 0x40000000, 0x3FFFFFFF};
  std::vector<Poseidon2State> states(16);
  for (size_t j = 0; j < states.size(); ++j)
    for (size_t i = 0; i < kPoseidon2Width; ++i) states[j][i] = Fp::from_raw(edges[(i + j) % 8]);
  std::vector<Poseidon2State> want = states;
  for (auto& s : want) poseidon2_permute(s);
  for (const BatchKernels& k : batch_kernel_flavours()) {
    if (!k.supported) continue;
    std::vector<Poseidon2State> got = states;
    k.permute_batch(words(got.data()), got.size());
    EXPECT_EQ(got, want) << k.name;
  }
  // The dispatched entry point runs in place on the inputs after the flavours have worked on
  // copies.
  poseidon2_permute_batch(states.data(), states.size());
  EXPECT_EQ(states, want);
}

// Rows of one repeated word over many sponge blocks: the vector kernels carry the capacity
// between blocks unreduced, and the largest words give the largest intermediate values.
TEST(Poseidon2BatchTest, HashRowsOfExtremeWords) {
  Poseidon2HashFn h;
  // 83 columns make five full 16-word rate blocks plus a 3-word tail, and 19 rows leave a tail of
  // lanes beyond 16.
  const size_t rows = 19, cols = 16 * 5 + 3;
  for (uint32_t word : {uint32_t{0}, Fp::kP - 1, Fp::kP - 2, Fp::kMontOne}) {
    // Every entry holds the same word, so every row shares the one expected digest computed on the
    // next line.
    std::vector<Fp> m(rows * cols, Fp::from_raw(word));
    const Digest want = h.hash_elem_slice(std::vector<Fp>(cols, Fp::from_raw(word)));
    for (const BatchKernels& k : batch_kernel_flavours()) {
      if (!k.supported) continue;
      std::vector<Digest> got(rows);
      // A column stride equal to the row count is a tightly packed column-major matrix.
      k.hash_rows(words(m.data()), rows, rows, cols, words(got.data()));
      for (size_t r = 0; r < rows; ++r) EXPECT_EQ(got[r], want) << k.name << " word " << word << " row " << r;
    }
  }
}

TEST(Poseidon2BatchTest, HashRowsEqualsSliceHash) {
  std::mt19937 rng(2);
  Poseidon2HashFn h;
  struct Case {
    size_t rows, cols, stride;
  };
  // The cases mix packed strides with gapped ones (stride above rows), zero columns, zero rows,
  // and row counts around 8 and 16.
  const Case cases[] = {
      {8, 16, 8},   {1, 1, 1},   {5, 0, 5},    {7, 17, 7},  {9, 31, 12},
      {16, 32, 16}, {13, 5, 40}, {24, 256, 24}, {3, 48, 3}, {0, 4, 0}, {17, 16, 20}, {47, 33, 50},
  };
  for (const auto& c : cases) {
    // Entry (r, col) sits at col * stride + r. The 8 extra elements lie past the last column.
    std::vector<Fp> m(c.cols * c.stride + 8);
    for (Fp& x : m) x = random_fp(rng);
    std::vector<Digest> want(c.rows);
    for (size_t r = 0; r < c.rows; ++r) {
      std::vector<Fp> row;
      // The expected row is gathered by hand with the same indexing and hashed as a plain slice.
      for (size_t col = 0; col < c.cols; ++col) row.push_back(m[col * c.stride + r]);
      want[r] = h.hash_elem_slice(row);
    }
    SCOPED_TRACE(testing::Message() << "rows=" << c.rows << " cols=" << c.cols << " stride=" << c.stride);
    // A guard digest after the last row catches writes past the end.
    const Digest guard = random_digest(rng);
    // One guard digest follows the rows. For rows = 0 it is the only entry.
    std::vector<Digest> got(c.rows + 1, guard);
    poseidon2_hash_rows(m.data(), c.stride, c.rows, c.cols, got.data());
    EXPECT_EQ(std::vector<Digest>(got.begin(), got.begin() + c.rows), want);
    EXPECT_EQ(got[c.rows], guard);

    for (const BatchKernels& k : batch_kernel_flavours()) {
      if (!k.supported) continue;
      std::vector<Digest> v(c.rows + 1, guard);
      k.hash_rows(words(m.data()), c.stride, c.rows, c.cols, words(v.data()));
      EXPECT_EQ(std::vector<Digest>(v.begin(), v.begin() + c.rows), want) << k.name;
      EXPECT_EQ(v[c.rows], guard) << k.name;
    }
  }
}

TEST(Poseidon2BatchTest, HashPairsEqualsHashPair) {
  std::mt19937 rng(3);
  Poseidon2HashFn h;
  // Counts around 8 and 16 exercise full and partial lane groups of pairs.
  for (size_t n : {0, 1, 2, 7, 8, 9, 15, 16, 17, 23, 64}) {
    // Pair i is in[2i] and in[2i+1].
    std::vector<Digest> in(2 * n);
    for (auto& d : in) d = random_digest(rng);
    if (n > 0) in[0].words[3] = Fp::kP - 1;  // the largest accepted word
    std::vector<Digest> want(n);
    // Each expected digest comes from the scalar hash_pair on the same pair.
    for (size_t i = 0; i < n; ++i) want[i] = h.hash_pair(in[2 * i], in[2 * i + 1]);
    const Digest guard = random_digest(rng);
    std::vector<Digest> got(n + 1, guard);
    poseidon2_hash_pairs(in.data(), n, got.data());
    EXPECT_EQ(std::vector<Digest>(got.begin(), got.begin() + n), want) << "n=" << n;
    EXPECT_EQ(got[n], guard);

    for (const BatchKernels& k : batch_kernel_flavours()) {
      if (!k.supported) continue;
      std::vector<Digest> v(n + 1, guard);
      k.hash_pairs(words(in.data()), n, words(v.data()));
      EXPECT_EQ(std::vector<Digest>(v.begin(), v.begin() + n), want) << k.name << " n=" << n;
      EXPECT_EQ(v[n], guard) << k.name;
    }
  }
}

// The rate is 16 elements of a 24-lane state that starts at zero.
TEST(Poseidon2HashFnTest, SliceSpongeBlocks) {
  Poseidon2HashFn h;
  std::mt19937 rng(4);
  std::vector<Fp> e(17);
  for (Fp& x : e) x = random_fp(rng);

  // Empty: one permutation of the all-zero state.
  Poseidon2State zero{};
  poseidon2_permute(zero);
  EXPECT_EQ(h.hash_elem_slice({}), head_of(zero));

  // 16 elements: exactly one permutation, no padding block.
  Poseidon2State s{};
  std::copy(e.begin(), e.begin() + 16, s.begin());
  poseidon2_permute(s);
  EXPECT_EQ(h.hash_elem_slice(std::span(e).first(16)), head_of(s));

  // 17 elements: a second permutation over element 16 and 15 zeros, capacity carried over.
  s[0] = e[16];
  std::fill(s.begin() + 1, s.begin() + 16, Fp::zero());
  poseidon2_permute(s);
  EXPECT_EQ(h.hash_elem_slice(e), head_of(s));

  // Zero padding without length: (x) and (x, 0) collide, (x) and (0, x) do not.
  const Fp x = e[0];
  const Fp x0[] = {x, Fp::zero()};
  const Fp zx[] = {Fp::zero(), x};
  EXPECT_EQ(h.hash_elem_slice(std::span(&x, 1)), h.hash_elem_slice(x0));
  EXPECT_NE(h.hash_elem_slice(std::span(&x, 1)), h.hash_elem_slice(zx));
}

TEST(Poseidon2HashFnTest, ExtSliceEqualsFlattened) {
  Poseidon2HashFn h;
  std::mt19937 rng(5);
  for (size_t n : {0, 1, 3, 4, 5, 9}) {
    std::vector<FpExt> ext(n);
    std::vector<Fp> flat;
    for (auto& x : ext) {
      x = FpExt(random_fp(rng), random_fp(rng), random_fp(rng), random_fp(rng));
      for (size_t i = 0; i < 4; ++i) flat.push_back(x[i]);
    }
    EXPECT_EQ(h.hash_ext_elem_slice(ext), h.hash_elem_slice(flat)) << n;
  }
}

TEST(Poseidon2HashFnTest, HashPairLayoutAndOrder) {
  Poseidon2HashFn h;
  std::mt19937 rng(6);
  Digest a = random_digest(rng), b = random_digest(rng);
  Poseidon2State s{};
  // a fills lanes 0 to 7 and b fills lanes 8 to 15, then one permutation runs.
  for (size_t i = 0; i < 8; ++i) {
    s[i] = Fp::from_raw(a.words[i]);
    s[8 + i] = Fp::from_raw(b.words[i]);
  }
  poseidon2_permute(s);
  EXPECT_EQ(h.hash_pair(a, b), head_of(s));
  // Swapping the operands swaps the lane halves, so the digest changes.
  EXPECT_NE(h.hash_pair(a, b), h.hash_pair(b, a));
  // hash_pair is the 16-element slice hash of the two digests' words.
  std::vector<Fp> elems;
  for (uint32_t w : a.words) elems.push_back(Fp::from_raw(w));
  for (uint32_t w : b.words) elems.push_back(Fp::from_raw(w));
  EXPECT_EQ(h.hash_pair(a, b), h.hash_elem_slice(elems));
}

// Canonical means every word is an accepted field value. The test pins the boundary between the
// largest accepted word and the first rejected one in the last word, and also checks a rejected
// word in the first position.
TEST(Poseidon2HashFnTest, CanonicalBoundary) {
  Poseidon2HashFn h;
  Digest d = Digest::zero();
  d.words[7] = 0x78000000;
  EXPECT_TRUE(h.digest_is_canonical(d));
  // hash_pair on an accepted digest returns normally, while the death test below shows a rejected
  // one stopping the process.
  h.hash_pair(d, d);  // accepted
  d.words[7] = 0x78000001;
  EXPECT_FALSE(h.digest_is_canonical(d));
  d.words[7] = 0;
  d.words[0] = 0xFFFFFFFF;
  EXPECT_FALSE(h.digest_is_canonical(d));
}

TEST(Poseidon2DeathTest, NonCanonicalPairStops) {
  Poseidon2HashFn h;
  Digest ok = Digest::zero();
  Digest bad = Digest::zero();
  bad.words[5] = 0x78000001;
  // EXPECT_EXIT matches this string as a regular expression, hence the escaped dot and
  // parentheses.
  const char* msg = "assertion failed: elem\\.is_reduced\\(\\)";
  // Both operand positions are checked, since either digest can carry the bad word.
  EXPECT_EXIT(h.hash_pair(ok, bad), testing::ExitedWithCode(101), msg);
  EXPECT_EXIT(h.hash_pair(bad, ok), testing::ExitedWithCode(101), msg);
  // 18 digests make the 9 pairs hashed below, and index 17 is the right half of pair 8.
  std::vector<Digest> level(18, ok);
  level[17] = bad;  // in the padded tail group of lanes
  std::vector<Digest> out(9);
  EXPECT_EXIT(poseidon2_hash_pairs(level.data(), 9, out.data()), testing::ExitedWithCode(101), msg);
}

// Columns of a column-major matrix may not overlap.
TEST(Poseidon2DeathTest, RowStrideBelowRowCountStops) {
  // A column stride of 3 is below the row count of 4, so column 1 would start inside column 0.
  std::vector<Fp> m(16);
  std::vector<Digest> out(4);
  EXPECT_EXIT(poseidon2_hash_rows(m.data(), 3, 4, 2, out.data()), testing::ExitedWithCode(101),
              "column stride below row count");
}

TEST(Poseidon2RngTest, ReadsRateThenPermutes) {
  // A fresh generator has an all-zero state and sits at position 0. Reads take rate lanes in
  // order, and only the 17th read permutes.
  Poseidon2Rng rng;
  EXPECT_EQ(rng.random_elem(), Fp::zero());  // no permutation before the first read
  for (int i = 1; i < 16; ++i) EXPECT_EQ(rng.random_elem(), Fp::zero());
  Poseidon2State s{};
  poseidon2_permute(s);
  // The first permutation runs on the all-zero state, since nothing was mixed in.
  EXPECT_EQ(rng.random_elem(), s[0]);  // the 17th read permutes first
  EXPECT_EQ(rng.random_elem(), s[1]);
  // An extension element takes four consecutive rate lanes, here positions 2 to 5.
  FpExt e = rng.random_ext_elem();
  EXPECT_EQ(e, FpExt(s[2], s[3], s[4], s[5]));
}

TEST(Poseidon2RngTest, MixPermutesOnlyAfterReads) {
  std::mt19937 gen(7);
  const Digest d = random_digest(gen);

  // Fresh generator: add, then one permutation.
  Poseidon2Rng fresh;
  fresh.mix(d);
  Poseidon2State s{};
  for (size_t i = 0; i < 8; ++i) s[i] += Fp::from_raw(d.words[i]);
  poseidon2_permute(s);
  EXPECT_EQ(fresh.random_elem(), s[0]);
  EXPECT_EQ(fresh.random_elem(), s[1]);

  // After one read: permute, add, permute; the next read is position 0.
  Poseidon2Rng used;
  used.random_elem();
  used.mix(d);
  Poseidon2State t{};
  poseidon2_permute(t);
  for (size_t i = 0; i < 8; ++i) t[i] += Fp::from_raw(d.words[i]);
  poseidon2_permute(t);
  EXPECT_EQ(used.random_elem(), t[0]);

  // After exactly 16 reads the index is 16, which also counts as read.
  Poseidon2Rng full;
  for (int i = 0; i < 16; ++i) full.random_elem();
  full.mix(d);
  // Sixteen reads never permuted the zero state, so mixing runs permute, add, permute from zero,
  // as in the one-read case, and yields t[0] again.
  EXPECT_EQ(full.random_elem(), t[0]);
}

TEST(Poseidon2RngTest, RandomBitsDrawsFourElements) {
  std::mt19937 gen(8);
  const Digest d = random_digest(gen);
  // random_bits draws four elements, takes the first nonzero one (or 0 if all four are zero) and
  // masks it to the requested width.
  Poseidon2Rng a, b;
  a.mix(d);
  b.mix(d);
  Fp e[10];
  // b replays the same stream one element at a time to show what a consumes.
  for (Fp& x : e) x = b.random_elem();
  ASSERT_NE(e[0].as_u32(), 0u);
  ASSERT_NE(e[5].as_u32(), 0u);
  EXPECT_EQ(a.random_bits(0), 0u);       // e0..e3
  EXPECT_EQ(a.random_elem(), e[4]);      // four drawn even though the first is nonzero
  EXPECT_EQ(a.random_bits(12), e[5].as_u32() & 0xFFF);  // e5..e8
  EXPECT_EQ(a.random_elem(), e[9]);

  // Zero elements are passed over: a fresh generator hands out zeros from its all-zero rate.
  Poseidon2Rng z;
  // Four zeros from the fresh rate give 0 even with 31 bits requested.
  EXPECT_EQ(z.random_bits(31), 0u);  // positions 0-3
  for (int i = 4; i < 14; ++i) z.random_elem();
  Poseidon2State s{};
  poseidon2_permute(s);
  // Positions 14 and 15 are zero, then the permuted state's s0 and s1: s0 wins.
  ASSERT_NE(s[0].as_u32(), 0u);
  // s[1] is drawn as the fourth element but not used.
  EXPECT_EQ(z.random_bits(20), s[0].as_u32() & 0xFFFFF);
  // That draw consumed s0 and s1, so the next read is lane 2.
  EXPECT_EQ(z.random_elem(), s[2]);
}

TEST(Poseidon2SuiteTest, Record) {
  // The suite record bundles a name, a hash function and a generator factory, and its hash must
  // match a directly built Poseidon2HashFn.
  HashSuite suite = poseidon2_hash_suite();
  EXPECT_EQ(suite.name, "poseidon2");
  ASSERT_TRUE(suite.hashfn);
  ASSERT_TRUE(suite.rng);
  Poseidon2HashFn h;
  const Fp elems[] = {Fp(1), Fp(2), Fp(3)};
  EXPECT_EQ(suite.hashfn->hash_elem_slice(elems), h.hash_elem_slice(elems));
  auto rng = suite.rng->new_rng();
  // A generator from the factory starts fresh, so its first read is zero.
  EXPECT_EQ(rng->random_elem(), Fp::zero());
}

}  // namespace
}  // namespace ornix
