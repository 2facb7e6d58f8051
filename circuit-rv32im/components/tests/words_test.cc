// Bit, word and selector components: values, written cells, failure texts and terms.
#include <gtest/gtest.h>

#include "circuit-rv32im/components/bigint_state.h"
#include "circuit-rv32im/components/mult.h"
#include "circuit-rv32im/components/one_hot.h"
#include "circuit-rv32im/components/po2.h"
#include "circuit-rv32im/components/tests/component_rig.h"
#include "circuit-rv32im/components/u32.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

// Every eqz failure text in these tests begins with this prefix; each case appends the failing
// component's location. Lookup failures such as "u8/16 table error" come without it.
const std::string kFail = "[2]: eqz failure at: ";

// Splits a word into its 16-bit halves, so 0x12345678 becomes low 0x5678 and high 0x1234; joined
// puts them back together.
ValU32Struct<Fp> word(uint32_t w) { return {Fp(w & 0xFFFF), Fp(w >> 16)}; }
uint32_t joined(const ValU32Struct<Fp>& w) { return w.high.as_u32() << 16 | w.low.as_u32(); }

TEST(IsZeroTest, FlagAndInverse) {
  // p - 1 is the largest field value, so the inverse is checked at both ends of the range. Entry 0
  // must hold the flag and entry 1 must equal Fp(v).inv() for every value, zero included.
  for (uint32_t v : {0u, 5u, Fp::kP - 1}) {
    Rig rig;
    rig.set(kInputBase, Fp(v));
    EXPECT_EQ(rig.witness([&](auto& x) { return exec_IsZero(x, input(x, 0), rig.layout()); }), Fp(v == 0));
    EXPECT_EQ(rig.entry(0), Fp(v == 0));
    EXPECT_EQ(rig.entry(1), Fp(v).inv());
  }
}

TEST(NormalizeU32Test, CarriesAndOverflow) {
  struct Case {
    uint32_t low, high;
    uint32_t expect_word, expect_carry;
    std::string failure;
  };
  // Traces: low 0x1FFFF carries 1 into high 0xFFFF, giving 0x10000, so the word is 0x0000FFFF with
  // carry 1. Low 0x20000 does not fit in 16 bits plus one bit, so it fails the first check. With
  // 0x1FFFF in both halves, the high sum reaches 0x20000 and fails the second check.
  const Case cases[] = {
      {0x1FFFF, 0xFFFF, 0x0000FFFF, 1, ""},
      {0x12345, 0x0001, 0x00022345, 0, ""},
      {0xFFFF, 0x1FFFF, 0xFFFFFFFF, 1, ""},
      {0x20000, 0, 0, 0, "NormalizeU32(qalgen/circuit/rv32im/v2/dsl/u32.qal:46)"},
      {0x1FFFF, 0x1FFFF, 0, 0, "NormalizeU32(qalgen/circuit/rv32im/v2/dsl/u32.qal:52)"},
  };
  for (const Case& c : cases) {
    Rig rig;
    NormalizeU32Struct<Fp> r{};
    const std::string failure =
        failure_of([&] { r = rig.witness([&](auto& x) { return exec_NormalizeU32(x, {Fp(c.low), Fp(c.high)}, rig.layout()); }); });
    EXPECT_EQ(failure, c.failure.empty() ? "" : kFail + c.failure) << c.low << " " << c.high;
    if (!c.failure.empty()) continue;
    EXPECT_EQ(joined(r.value), c.expect_word);
    EXPECT_EQ(r.carry, Fp(c.expect_carry));
    // Six entries: a 1 then the low half, the low carry bit (bit 16 of the input low) at entry 2,
    // again a 1 then the high half, and the outgoing carry at entry 5.
    EXPECT_EQ(rig.entries(6), (std::vector<uint32_t>{1, c.expect_word & 0xFFFF, (c.low >> 16) & 1, 1,
                                                     c.expect_word >> 16, c.expect_carry}));
  }
}

TEST(ComparisonTest, UnsignedAndSigned) {
  struct Case {
    uint32_t a, b;
    uint32_t less_unsigned, less_signed;
  };
  // Signed and unsigned results differ whenever exactly one operand has bit 31 set. For example,
  // 0x80000000 is not below 0 unsigned, but -2^31 is below 0 signed.
  const Case cases[] = {{7, 7, 0, 0},          {0, 1, 1, 1},          {0x80000000, 0, 0, 1},
                        {0xFFFFFFFF, 0, 0, 1}, {0, 0xFFFFFFFF, 1, 0}, {0x7FFFFFFF, 0x80000000, 1, 0}};
  for (const Case& c : cases) {
    Rig lt, slt;
    EXPECT_EQ(lt.witness([&](auto& x) { return exec_LessThanU32(x, word(c.a), word(c.b), lt.layout()); }),
              Fp(c.less_unsigned))
        << c.a << " " << c.b;
    EXPECT_EQ(slt.witness([&](auto& x) { return exec_SignedLessThanU32(x, word(c.a), word(c.b), slt.layout()); }),
              Fp(c.less_signed))
        << c.a << " " << c.b;
  }
}

TEST(DynPo2Test, PowersOfTheLowFiveBits) {
  struct Case {
    uint32_t s, power;
    std::string failure;
  };
  // Only the low five bits of s count, so 33 behaves as 1 and gives 2. An s of 2^21 fails a range
  // lookup instead of an eqz, which is why its text has no prefix.
  const Case cases[] = {{0, 1, ""},           {15, 0x8000, ""}, {16, 0x10000, ""},
                        {31, 0x80000000, ""}, {33, 2, ""},      {1u << 21, 0, "u8/16 table error"}};
  for (const Case& c : cases) {
    Rig rig;
    ValU32Struct<Fp> r{};
    EXPECT_EQ(failure_of([&] { r = rig.witness([&](auto& x) { return exec_DynPo2(x, Fp(c.s), rig.layout()); }); }),
              c.failure);
    if (c.failure.empty()) { EXPECT_EQ(joined(r), c.power) << c.s; }
  }
}

TEST(MultiplyTest, ProductsOfEverySignedness) {
  struct Case {
    uint32_t a, b, c;
    uint32_t sa, sb, sc;
    uint64_t expect;
  };
  // sa, sb and sc mark each operand as signed. -1 times -1 is 1. Unsigned 0xFFFFFFFF squared is
  // 0xFFFFFFFE00000001. Signed -1 times unsigned 2^32 - 1 is -(2^32 - 1), which is
  // 0xFFFFFFFF00000001. A signed addend 0x80000000 is sign-extended to 0xFFFFFFFF80000000.
  const Case cases[] = {
      {0xFFFFFFFF, 0xFFFFFFFF, 0, 1, 1, 0, 1},
      {0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, 0, 0xFFFFFFFE00000001},
      {0xFFFFFFFF, 0xFFFFFFFF, 0, 1, 0, 0, 0xFFFFFFFF00000001},
      {0, 0, 0x80000000, 0, 0, 1, 0xFFFFFFFF80000000},
      {0, 0, 0x80000000, 0, 0, 0, 0x80000000},
      {0x12345678, 0x9ABCDEF0, 0x11111111, 0, 0, 0, 0x12345678ull * 0x9ABCDEF0ull + 0x11111111},
  };
  for (const Case& c : cases) {
    Rig rig;
    const auto r = rig.witness([&](auto& x) {
      return exec_MultiplyAccumulate(x, word(c.a), word(c.b), word(c.c), Fp(c.sa), Fp(c.sb), Fp(c.sc), rig.layout());
    });
    EXPECT_EQ(uint64_t(joined(r.high)) << 32 | joined(r.low), c.expect) << c.a << " " << c.b;
  }
}

TEST(AddrDecomposeTest, WordAddressAndRange) {
  struct Case {
    uint32_t addr, mode;
    uint32_t word_addr, low2;
    std::string failure;
  };
  // 0x00010007: (7 - 3) / 4 + 16384 * 1 = 0x4001, with low bits 3. 0xC0000000 exceeds mode 0's
  // 0xBFFF high-half limit but not mode 1's 0xFFFF, giving 0x30000000. 0x0000FFFF has a zero high
  // half and fails the nonzero check.
  const Case cases[] = {
      {0x00010007, 0, 0x4001, 3, ""},
      {0xBFFFFFFC, 0, 0x2FFFFFFF, 0, ""},
      {0xC0000000, 0, 0, 0, "u8/16 table error"},
      {0xC0000000, 1, 0x30000000, 0, ""},
      {0x0000FFFF, 1, 0, 0, kFail + "AddrDecompose(qalgen/circuit/rv32im/v2/dsl/u32.qal:67)"},
  };
  for (const Case& c : cases) {
    Rig plain, bits;
    AddrDecomposeStruct<Fp> r{};
    EXPECT_EQ(failure_of([&] {
                r = plain.witness([&](auto& x) { return exec_AddrDecompose(x, word(c.addr), Fp(c.mode), plain.layout()); });
              }),
              c.failure)
        << c.addr;
    AddrDecomposeBitsStruct<Fp> rb{};
    std::string bits_failure = c.failure;
    // Turns the AddrDecompose location into the bits variant's: the 14-character name prefix is
    // renamed, then the two digits before the closing parenthesis, 67, become 87. Texts without
    // that location, such as the table error, stay as they are.
    if (const size_t at = bits_failure.find("AddrDecompose("); at != std::string::npos)
      bits_failure.replace(at, 14, "AddrDecomposeBits(").replace(bits_failure.size() - 3, 2, "87");
    EXPECT_EQ(failure_of([&] {
                rb = bits.witness([&](auto& x) { return exec_AddrDecomposeBits(x, word(c.addr), Fp(c.mode), bits.layout()); });
              }),
              bits_failure)
        << c.addr;
    if (!c.failure.empty()) continue;
    EXPECT_EQ(r.addr, Fp(c.word_addr));
    EXPECT_EQ(r.low2, Fp(c.low2));
    EXPECT_EQ(rb.addr, Fp(c.word_addr));
    EXPECT_EQ(rb.low2, Fp(c.low2));
    // The two bit cells must recombine into the same low two bits that the plain variant returns.
    EXPECT_EQ(rb.low0 + Fp(2) * rb.low1, Fp(c.low2));
  }
}

TEST(BitsTest, NibbleTwitAndOneHot) {
  struct Nibble {
    uint32_t v, count, rest;
  };
  // 0x5ABCD yields 5 and 0xABCD, while 0x8ABCD yields 0 and the whole value; both pairs are
  // asserted as the component's two outputs.
  for (const Nibble& c : {Nibble{0x5ABCD, 5, 0xABCD}, Nibble{0x8ABCD, 0, 0x8ABCD}}) {
    Rig rig;
    const auto r = rig.witness([&](auto& x) { return exec_HighNibbleBits(x, Fp(c.v), rig.layout()); });
    EXPECT_EQ(r[0], Fp(c.count));
    EXPECT_EQ(r[1], Fp(c.rest));
  }
  Rig hot;
  hot.witness([&](auto& x) { return exec_OneHot<4>(x, Fp(2), hot.layout()); });
  EXPECT_EQ(hot.entries(4), (std::vector<uint32_t>{0, 0, 1, 0}));
  Rig bad;
  EXPECT_EQ(failure_of([&] { bad.witness([&](auto& x) { return exec_OneHot<4>(x, Fp(4), bad.layout()); }); }),
            kFail + "OneHot(qalgen/circuit/rv32im/v2/dsl/one_hot.qal:9)");
  Rig twit;
  // A twit register rejects 4, and the fake twit register rejects 5. Each failure reports its own
  // location text.
  EXPECT_EQ(failure_of([&] { twit.witness([&](auto& x) { return exec_NondetTwitReg(x, Fp(4), twit.layout()); }); }),
            kFail +
                "loc(callsite( AssertTwit ( qalgen/circuit/rv32im/v2/dsl/bits.qal :38:44) at  NondetTwitReg ( "
                "qalgen/circuit/rv32im/v2/dsl/bits.qal :57:14)))");
  Rig fake;
  EXPECT_EQ(failure_of([&] { fake.witness([&](auto& x) { return exec_FakeTwitReg(x, Fp(5), fake.layout()); }); }),
            kFail + "FakeTwitReg(qalgen/circuit/rv32im/v2/dsl/bits.qal:77)");
  Rig split;
  EXPECT_EQ(failure_of([&] { split.witness([&](auto& x) { return exec_SplitTotal(x, Fp(1u << 26), split.layout()); }); }),
            kFail + "SplitTotal(qalgen/circuit/rv32im/v2/dsl/mult.qal:101)");
}

// Term counts by position, as the circuit's chain gives them for its blocks.
TEST(WordTermsTest, CountsInOrder) {
  Rig rig;
  auto l = rig.layout();
  struct Case {
    const char* name;
    std::function<std::string()> shape;
    size_t terms;
  };
  const Case cases[] = {
      {"IsZero", [&] { return term_shape([&](auto& x) { exec_IsZero(x, input(x, 0), l); }); }, 4},
      {"EqualU32", [&] { return term_shape([&](auto& x) { exec_EqualU32(x, input_word(x, 0), input_word(x, 2), l); }); }, 9},
      {"NormalizeU32", [&] { return term_shape([&](auto& x) { exec_NormalizeU32(x, input_word(x, 0), l); }); }, 6},
      {"GetSignU32", [&] { return term_shape([&](auto& x) { exec_GetSignU32(x, input_word(x, 0), l); }); }, 3},
      {"SignedLessThanU32",
       [&] { return term_shape([&](auto& x) { exec_SignedLessThanU32(x, input_word(x, 0), input_word(x, 2), l); }); }, 17},
      {"AddrDecompose", [&] { return term_shape([&](auto& x) { exec_AddrDecompose(x, input_word(x, 0), input(x, 2), l); }); }, 10},
      {"AddrDecomposeBits",
       [&] { return term_shape([&](auto& x) { exec_AddrDecomposeBits(x, input_word(x, 0), input(x, 2), l); }); }, 11},
      {"DynPo2", [&] { return term_shape([&](auto& x) { exec_DynPo2(x, input(x, 0), l); }); }, 10},
      {"OneHot<6>", [&] { return term_shape([&](auto& x) { exec_OneHot<6>(x, input(x, 0), l); }); }, 8},
      {"BigIntState", [&] { return term_shape([&](auto& x) { exec_BigIntState(x, {}, l); }); }, 24},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shape(), std::string(c.terms, 'b')) << c.name;
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
