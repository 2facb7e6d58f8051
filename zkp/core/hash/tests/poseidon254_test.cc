/*
 * Tests the Poseidon hash over the BN254 scalar field. Derived round constants are checked against
 * published values, and the permutation against fixed answers and a straightforward round-by-round
 * reference. Every supported kernel flavour's permute, hash_rows and hash_pairs are compared with
 * the portable flavour and the reference. Further tests cover Poseidon254HashFn's packing rules
 * and answers, the digest canonicity check and its fatal exit, the generator's draw sequence and
 * the suite's record name.
 */
#include "zkp/core/hash/poseidon254.h"

#include <gtest/gtest.h>

#include <vector>

#include "zkp/core/hash/poseidon254_kernels.h"

namespace ornix {
namespace {

using poseidon254_detail::Kernels;
using poseidon254_detail::kernel_flavours;

// A parse failure is recorded, and zero is returned so that the test continues.
Bn254Fr dec(const char* s) {
  auto x = Bn254Fr::from_decimal(s);
  EXPECT_TRUE(x.has_value()) << s;
  return x.value_or(Bn254Fr::zero());
}

std::vector<Fp> counting(size_t n) {
  std::vector<Fp> v;
  // The values are 1 to n, so counting(0) is empty and no element is zero.
  for (size_t i = 1; i <= n; ++i) v.push_back(Fp(static_cast<uint32_t>(i)));
  return v;
}

TEST(Poseidon254Test, DerivedConstantsMatchPublishedOnes) {
  const auto& c = poseidon254_constants();
  // Round constants are stored flat, three per round.
  EXPECT_EQ(c.round[0], dec("5888606379639939820599455322177884368477873312756472112671988140021184080705"));
  EXPECT_EQ(c.round[1], dec("18489058766968673146528183220413613399079683759169985690098361647140265017944"));
  EXPECT_EQ(c.round[2], dec("14171222512079213058951873267355514924931036792627912326743169875439702206118"));
  EXPECT_EQ(c.round[149], dec("14533845515930494974466408792543952530064904726462188004585813120888450727620"));
  // The matrix is stored row-major as 3 x 3, so index 8 is row 2, column 2.
  EXPECT_EQ(c.matrix[8], dec("3242101671879902378755777493421615650671562290095873775783342821028960288874"));
}

// Answers computed by an independent big-integer model of the permutation.
TEST(Poseidon254Test, PermutationKnownAnswers) {
  Poseidon254State zero{};
  poseidon254_permute(zero);
  EXPECT_EQ(zero[0], dec("16584689821447987422139766232566081847502202702362637336211359436720225092840"));
  EXPECT_EQ(zero[1], dec("6943605287291374916603287716744278735679053390588119219592886234728804411139"));
  EXPECT_EQ(zero[2], dec("11706891345242294108561958228962863137733601717427348492972024174887827506757"));
  Poseidon254State s = {Bn254Fr::from_u64(1), Bn254Fr::from_u64(2), Bn254Fr::from_u64(3)};
  poseidon254_permute(s);
  EXPECT_EQ(s[0], dec("7317895419608025492186758349089113271830338348585782803192893314331025317447"));
  EXPECT_EQ(s[1], dec("21588572264118735315900867913183659502151817350937074185078441864844040179025"));
  EXPECT_EQ(s[2], dec("8850647064771127194103446621617672153010505801140266220610192604379893901676"));
}

// The permutation round by round as it is defined: constants on all three elements, the S-box
// on all three in full rounds and on s0 in partial ones, then the dense matrix.
void reference_permute(Poseidon254State& s) {
  const Poseidon254Constants& k = poseidon254_constants();
  auto sbox = [](const Bn254Fr& x) { return x.square().square().square(); };
  for (size_t r = 0; r < kPoseidon254Rounds; ++r) {
    // Round r uses constants 3r, 3r + 1 and 3r + 2.
    for (size_t j = 0; j < 3; ++j) s[j] += k.round[3 * r + j];
    // The first and the last kPoseidon254FullHalf rounds are full; the rounds between them are
    // partial.
    const bool full = r < kPoseidon254FullHalf || r >= kPoseidon254Rounds - kPoseidon254FullHalf;
    for (size_t j = 0; j < (full ? 3 : 1); ++j) s[j] = sbox(s[j]);
    // Each output row reads all three old values. Updating s in place would feed the new s[0] into
    // rows 1 and 2.
    const Poseidon254State in = s;
    for (size_t row = 0; row < 3; ++row)
      s[row] = k.matrix[3 * row] * in[0] + k.matrix[3 * row + 1] * in[1] + k.matrix[3 * row + 2] * in[2];
  }
}

Bn254Fr random_elem(uint64_t& seed) {
  for (;;) {
    Bn254Fr::Limbs v{};
    for (auto& limb : v) limb = (seed = seed * 6364136223846793005ULL + 1442695040888963407ULL);
    // Clearing the top two bits makes most draws fit. Out-of-range ones are dropped by
    // from_canonical and drawn again.
    v[3] >>= 2;
    if (auto x = Bn254Fr::from_canonical(v)) return *x;
  }
}

TEST(Poseidon254Test, ReferenceRoundsGiveTheKnownAnswers) {
  Poseidon254State s = {Bn254Fr::from_u64(1), Bn254Fr::from_u64(2), Bn254Fr::from_u64(3)};
  // The reference reproduces the known answers, which ties both permutations to the same rounds.
  reference_permute(s);
  EXPECT_EQ(s[0], dec("7317895419608025492186758349089113271830338348585782803192893314331025317447"));
  EXPECT_EQ(s[2], dec("8850647064771127194103446621617672153010505801140266220610192604379893901676"));
}

// Every flavour's sparse-form permutation against the reference, on random states and on
// states with elements at the field's edges.
TEST(Poseidon254Test, EveryFlavourMatchesTheReferenceRounds) {
  // top is r - 1, the largest element.
  const Bn254Fr top = -Bn254Fr::one();
  std::vector<Poseidon254State> states = {{}, {top, top, top}, {Bn254Fr::one(), Bn254Fr::zero(), top}};
  uint64_t seed = 38;
  for (int i = 0; i < 64; ++i) states.push_back({random_elem(seed), random_elem(seed), random_elem(seed)});
  for (const Kernels& k : kernel_flavours()) {
    // Flavours the machine cannot run are skipped, not failed.
    if (!k.supported) continue;
    for (const Poseidon254State& start : states) {
      Poseidon254State want = start, got = start;
      reference_permute(want);
      k.permute(got);
      ASSERT_EQ(got, want) << k.name;
    }
  }
}

// Batched rows and pairs of every flavour (full lane groups and a tail) against the portable
// flavour one row at a time and against the reference rounds, with rows of the largest digits
// and digests at the field's edges.
TEST(Poseidon254Test, EveryFlavourHashesRowsAndPairsAsOneAtATime) {
  // The portable flavour is the baseline; a later test checks that it is last and supported.
  const Kernels& portable = kernel_flavours().back();
  const size_t rows = 19;
  uint64_t seed = 7;
  for (size_t cols : {0, 1, 8, 16, 23, 40}) {
    std::vector<Fp> matrix(rows * cols);
    // The matrix is column-major: element (r, c) sits at c * rows + r. Values are the high bits of
    // a linear congruential step, reduced mod p.
    for (Fp& x : matrix) x = Fp(static_cast<uint32_t>((seed = seed * 6364136223846793005ULL + 1) >> 33) % Fp::kP);
    // Row 0 holds p - 1 in every column, the largest digit.
    for (size_t c = 0; c < cols; ++c) matrix[c * rows] = Fp(Fp::kP - 1);
    std::vector<Digest> want(rows);
    for (size_t r = 0; r < rows; ++r) {
      std::vector<Fp> row(cols);
      for (size_t c = 0; c < cols; ++c) row[c] = matrix[c * rows + r];
      // The third argument is the step between a row's consecutive elements: 1 for this copied
      // row, rows for the column-major matrix below.
      portable.hash_rows(row.data(), 1, 1, cols, &want[r]);
    }
    for (const Kernels& k : kernel_flavours()) {
      if (!k.supported) continue;
      std::vector<Digest> got(rows);
      k.hash_rows(matrix.data(), rows, rows, cols, got.data());
      EXPECT_EQ(got, want) << k.name << " " << cols;
    }
  }
  const Bn254Fr top = -Bn254Fr::one();
  // The fixed start gives the pairs (0, top), (top, 1) and (top, 0) before the random ones.
  std::vector<Bn254Fr> elems = {Bn254Fr::zero(), top, top, Bn254Fr::one(), top, Bn254Fr::zero()};
  while (elems.size() < 22) elems.push_back(random_elem(seed));
  std::vector<Digest> pairs;
  // hash_pairs reads digests 2i and 2i + 1 as pair i, so 22 digests give 11 results.
  for (const Bn254Fr& x : elems) pairs.push_back(poseidon254_digest(x));
  const size_t n = elems.size() / 2;
  for (const Kernels& k : kernel_flavours()) {
    if (!k.supported) continue;
    std::vector<Digest> got(n);
    k.hash_pairs(pairs.data(), n, got.data());
    for (size_t i = 0; i < n; ++i) {
      // A pair hash permutes (0, a, b), and s[0] becomes the digest.
      Poseidon254State s = {Bn254Fr::zero(), elems[2 * i], elems[2 * i + 1]};
      reference_permute(s);
      EXPECT_EQ(got[i], poseidon254_digest(s[0])) << k.name << " " << i;
    }
  }
}

TEST(Poseidon254Test, PortableFlavourIsLastAndSupported) {
  auto flavours = kernel_flavours();
  ASSERT_FALSE(flavours.empty());
  EXPECT_STREQ(flavours.back().name, "portable");
  EXPECT_TRUE(flavours.back().supported);
}

TEST(Poseidon254HashFnTest, ElemSliceKnownAnswers) {
  const Poseidon254HashFn h;
  struct Case {
    size_t n;
    const char* hex;
  };
  // 8 elements: one permutation by the end rule; 16: exactly one; 17 and 24: two.
  const Case cases[] = {
      {0, "0000000000000000000000000000000000000000000000000000000000000000"},
      {1, "ca0e048e6803f95c61953d3ae0e4203d1b805c8a104e4f566e516bcc1edb4800"},
      {8, "d685cb61f23316d33060983166980ffa8c90fc8e1f3f353dbf0d57735e925f24"},
      {9, "fa1fae9a948cc92dfb34d14687bb4953cd11435607d7075514e26acdb59e1c26"},
      {16, "863798b4a44fd0082b73ce598e81afe484afbe890d7ac52383324eae75123a2d"},
      {17, "0c0ccb0f1dd2c3a433be851aeeef9244268c964af508ae1bf1c1514a0fc0af0f"},
      {24, "aeb07edd1b35eaaad959adcb3feae9626cb6106d92d24382f74eb27e24738211"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.hash_elem_slice(counting(c.n)).to_hex(), c.hex) << c.n;
}

TEST(Poseidon254HashFnTest, PackingRules) {
  const Poseidon254HashFn h;
  const Fp one(1), zero(0), two(2);
  // A trailing zero element changes nothing: {1} and {1, 0} hash alike.
  EXPECT_EQ(h.hash_elem_slice(std::vector<Fp>{one}), h.hash_elem_slice(std::vector<Fp>{one, zero}));
  // Element order matters.
  EXPECT_NE(h.hash_elem_slice(std::vector<Fp>{one, two}), h.hash_elem_slice(std::vector<Fp>{two, one}));
  // 16 elements permute once and leave nothing pending.
  const auto v = counting(16);
  Poseidon254State s{};
  const Bn254Fr p = Bn254Fr::from_u64(Fp::kP);
  for (size_t chunk = 0; chunk < 2; ++chunk) {
    Bn254Fr acc;
    // Each group of 8 elements becomes a base-p number with its first element as the lowest digit.
    // For chunk 0: 1 + 2p + 3p^2 + ... + 8p^7.
    for (size_t i = 8; i-- > 0;) acc = acc * p + Bn254Fr::from_u64(v[8 * chunk + i].as_u32());
    // The two groups are added into s1 and s2; s0 takes no input.
    s[1 + chunk] += acc;
  }
  poseidon254_permute(s);
  EXPECT_EQ(h.hash_elem_slice(v), poseidon254_digest(s[0]));

  for (size_t n : {0, 1, 2, 5}) {
    const auto flat = counting(4 * n);
    std::vector<FpExt> ext;
    for (size_t i = 0; i < n; ++i)
      ext.emplace_back(flat[4 * i], flat[4 * i + 1], flat[4 * i + 2], flat[4 * i + 3]);
    // An extension slice hashes like its flattened coefficients, including the empty one.
    EXPECT_EQ(h.hash_ext_elem_slice(ext), h.hash_elem_slice(flat)) << n;
  }
}

TEST(Poseidon254HashFnTest, PairAndCanonicalDigests) {
  const Poseidon254HashFn h;
  const Digest one = poseidon254_digest(Bn254Fr::from_u64(1));
  const Digest two = poseidon254_digest(Bn254Fr::from_u64(2));
  EXPECT_EQ(h.hash_pair(one, two).to_hex(),
            "3e652f1ce7a01cdd468ec5327b25e47e7f413fa426d9ef2fdc191a801bba7d07");
  // Swapping the pair changes the digest.
  EXPECT_NE(h.hash_pair(one, two), h.hash_pair(two, one));

  const Digest r_minus_one = poseidon254_digest(
      dec("21888242871839275222246405745257275088548364400416034343698204186575808495616"));
  Digest r = r_minus_one;
  // The lowest word of r - 1 has a zero low byte, so adding one gives r without a carry.
  r.words[0] += 1;
  EXPECT_TRUE(h.digest_is_canonical(r_minus_one));
  EXPECT_FALSE(h.digest_is_canonical(r));
  // A top word of all ones lies above the modulus.
  EXPECT_FALSE(h.digest_is_canonical(Digest{{0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFF}}));
}

TEST(Poseidon254DeathTest, NonCanonicalDigestStops) {
  const Poseidon254HashFn h;
  const Digest big{{0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFF}};
  // A non-canonical input digest ends the process with code 101 and a message containing "not
  // below". The death test runs it in a child process.
  EXPECT_EXIT(h.hash_pair(big, Digest::zero()), ::testing::ExitedWithCode(101), "not below");
  Poseidon254Rng rng;
  // mix applies the same check.
  EXPECT_EXIT(rng.mix(big), ::testing::ExitedWithCode(101), "not below");
}

TEST(Poseidon254RngTest, DrawSequence) {
  Poseidon254Rng fresh;
  EXPECT_EQ(fresh.random_bits(8), 0u);  // s2 of the all-zero state
  Poseidon254Rng rng;
  rng.mix(poseidon254_digest(Bn254Fr::from_u64(5)));
  // After mixing in the digest of 5, the draws are fixed answers: 20 bits, then an element, then
  // the four coefficients below in order.
  EXPECT_EQ(rng.random_bits(20), 824802u);
  EXPECT_EQ(rng.random_elem().as_u32(), 86295428u);
  const FpExt e = rng.random_ext_elem();
  const uint32_t expected[4] = {120437161, 1346493109, 1881623502, 1107776400};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(e[i].as_u32(), expected[i]) << i;
}

TEST(Poseidon254SuiteTest, RecordName) {
  const HashSuite suite = poseidon254_hash_suite();
  // The record name has no underscore, while the lookup name is "poseidon_254".
  EXPECT_EQ(suite.name, "poseidon254");
  EXPECT_NE(suite.hashfn, nullptr);
  EXPECT_NE(suite.rng->new_rng(), nullptr);
}

}  // namespace
}  // namespace ornix
