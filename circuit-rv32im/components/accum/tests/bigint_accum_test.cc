// The host's big-integer accumulation state and the accumulation step's agree cell for cell;
// a broken identity fails on both sides.
#include <gtest/gtest.h>

#include "circuit-rv32im/components/accum/tests/accum_rig.h"
#include "circuit-rv32im/prove/witgen/bigint_accum_state.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

constexpr uint64_t kRows = 16;
constexpr uint64_t kFirst = 4;

FpExt challenge(const Segment& s) { return s.mix(8); }

rv32im::AcceleratorRecords records(const std::array<BigIntRow, 5>& run) {
  rv32im::AcceleratorRecords out;
  for (uint64_t r = 0; r < kRows; ++r) {
    if (r < kFirst || r >= kFirst + run.size()) {
      out.push_none();
      continue;
    }
    rv32im::BigIntRecord rec;
    rec.poly_op = static_cast<uint8_t>(run[r - kFirst].op);
    rec.coeff = run[r - kFirst].coeff;
    rec.data = run[r - kFirst].digits;
    out.push(rec);
  }
  return out;
}

TEST(BigIntAccum, HostStateMatchesTheStep) {
  Segment s(kRows);
  add_bigint_product_run(s, kFirst);
  ASSERT_TRUE(rv32im::fill_bigint_accum_state(records(kBigIntProductRun), challenge(s), s.accum_cells().data(), kRows)
                  .ok());
  std::vector<uint32_t> host = s.accum_cells();
  // The step stores over the host's cells: any difference would be "Inconsistent set".
  ASSERT_EQ(s.accumulate(), "");
  for (uint64_t r = 0; r < kRows; ++r)
    for (uint16_t c = 0; c < 12; ++c) {
      const uint32_t h = host[c * kRows + r];
      if (r >= kFirst && r < kFirst + 5)
        EXPECT_EQ(h, s.accum_raw(r, c)) << r << " " << c;
      else
        EXPECT_EQ(h, UNSET_CELL) << r << " " << c;  // only BigInt rows are filled
    }
  // After the product's terms, the sum holds 400 - (144 + z); the check then resets the state.
  const FpExt z = challenge(s);
  EXPECT_EQ(s.accum_ext(kFirst + 3, 8), FpExt(Fp(256)) - z);
  EXPECT_EQ(s.accum_ext(kFirst + 4, 0), FpExt());
  EXPECT_EQ(s.accum_ext(kFirst + 4, 4), FpExt::one());
  EXPECT_EQ(s.accum_ext(kFirst + 4, 8), FpExt());
  // Op 3's product register: (coefficient - 4) * factor.
  EXPECT_EQ(s.accum_ext(kFirst + 2, 19), FpExt(Fp(200)));
  EXPECT_EQ(s.accum_ext(kFirst + 3, 19), FpExt(Fp() - Fp(1)));
  EXPECT_EQ(s.failing_rows(), std::vector<uint64_t>{});
}

TEST(BigIntAccum, BrokenIdentityFailsOnTheHost) {
  std::array<BigIntRow, 5> run = kBigIntProductRun;
  run[3].digits[0] = 0x91;
  std::vector<uint32_t> accum(kRows * ACCUM_COLUMNS, UNSET_CELL);
  const Status st = rv32im::fill_bigint_accum_state(records(run), FpExt(Fp(3), Fp(1), Fp(4), Fp(1)), accum.data(), kRows);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "Invalid eqz in bigint accum");
}

TEST(BigIntAccum, NoBigIntCyclesFillNothing) {
  rv32im::AcceleratorRecords none;
  for (uint64_t r = 0; r < kRows; ++r) none.push_none();
  std::vector<uint32_t> accum(kRows * ACCUM_COLUMNS, UNSET_CELL);
  ASSERT_TRUE(rv32im::fill_bigint_accum_state(none, FpExt(Fp(3)), accum.data(), kRows).ok());
  for (uint32_t c : accum) ASSERT_EQ(c, UNSET_CELL);
}

// Every op of the step on one row after a known previous state agrees with the host's.
TEST(BigIntAccum, EachOpFromAKnownStateAgreesWithTheHost) {
  struct Case {
    uint32_t op;
    uint32_t coeff;
    std::array<uint8_t, 16> digits;
  };
  const Case cases[] = {{1, 4, {1, 2}},   {2, 4, {3}},  {3, 6, {5, 0, 1}}, {3, 2, {9}}, {4, 4, {}},
                        {4, 4, {130, 128}}, {5, 4, {}}, {5, 4, {7, 0, 0, 3}}};
  const FpExt poly(Fp(3), Fp(1), Fp(), Fp(2)), factor(Fp(5), Fp(), Fp(7), Fp()), sum(Fp(1), Fp(1), Fp(1), Fp(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "op " << c.op << " coeff " << c.coeff);
    Segment s(4);
    s.set_bigint(2, c.op, c.coeff, c.digits);
    const FpExt* prev[3] = {&poly, &factor, &sum};
    for (uint16_t col = 0; col < 12; ++col) s.accum_raw(1, col) = (*prev[col / 4])[col % 4].raw();
    ASSERT_EQ(s.accumulate_row(2), "");
    FpExt zp[17];
    zp[0] = FpExt::one();
    for (int k = 1; k <= 16; ++k) zp[k] = zp[k - 1] * s.mix(8);
    rv32im::BigIntAccumState host{poly, factor, sum};
    rv32im::BigIntRecord rec;
    rec.poly_op = static_cast<uint8_t>(c.op);
    rec.coeff = c.coeff;
    rec.data = c.digits;
    ASSERT_TRUE(rv32im::apply_bigint_accum(host, rec, zp).ok());
    EXPECT_EQ(s.accum_ext(2, 0), host.poly);
    EXPECT_EQ(s.accum_ext(2, 4), host.term);
    EXPECT_EQ(s.accum_ext(2, 8), host.total);
    for (uint16_t k = 0; k < 7; ++k) EXPECT_EQ(Fp::from_raw(s.accum_raw(2, 12 + k)), Fp(k == c.op ? 1u : 0u));
    EXPECT_EQ(s.accum_raw(2, 19) != UNSET_CELL, c.op == 3);  // only op 3 has a product register
  }
}

// A row that is not a big-integer row resets the state without reading the previous row.
TEST(BigIntAccum, OtherRowsReset) {
  Segment s(4);
  ASSERT_EQ(s.accumulate_row(2), "");  // the previous row's cells are unset: nothing reads them
  EXPECT_EQ(s.accum_ext(2, 0), FpExt());
  EXPECT_EQ(s.accum_ext(2, 4), FpExt::one());
  EXPECT_EQ(s.accum_ext(2, 8), FpExt());
  EXPECT_EQ(Fp::from_raw(s.accum_raw(2, 12)), Fp(1));
  // A big-integer row does read it, and a strict buffer refuses the unset cell.
  s.set_bigint(1, 5, 4, {});
  EXPECT_EQ(s.accumulate_row(1), "Read of unset value");
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
