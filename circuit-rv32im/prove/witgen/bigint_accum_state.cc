/*
 * Evaluates the big-integer polynomial machine at the random point z rather than over byte
 * polynomials. Each 16-byte block D becomes q = sum of D[k]·z^k, and each op updates poly, term
 * and total as extension-field values. fill_bigint_accum_state runs this over the BigInt records
 * in cycle order and stores the twelve lanes of the state after each record into that record's
 * row.
 */
#include "circuit-rv32im/prove/witgen/bigint_accum_state.h"

#include "common/fatal.h"

namespace ornix::rv32im {

Status apply_bigint_accum(BigIntAccumState& s, const BigIntRecord& record, const FpExt (&zp)[17]) {
  FpExt q;
  for (size_t k = 0; k < 16; ++k) q += zp[k] * Fp(record.data[k]);
  switch (static_cast<BigIntPolyOp>(record.poly_op)) {
    case BigIntPolyOp::Reset:
      s = BigIntAccumState{};
      break;
    case BigIntPolyOp::Shift:
      // Multiplying by z^16 is the evaluated form of shifting every coefficient up 16 places.
      s.poly = (s.poly + q) * zp[16];
      break;
    case BigIntPolyOp::SetTerm:
      s.term = s.poly + q;
      s.poly = FpExt();
      break;
    case BigIntPolyOp::AddTotal:
      // Subtracting 4 from the coefficient in the field lets a 3-bit coeff stand for -4..3; for
      // example, coeff 2 scales by -2.
      s.total += (s.poly + q) * s.term * (Fp(record.coeff) - Fp(4));
      s.poly = FpExt();
      s.term = FpExt::one();
      break;
    case BigIntPolyOp::Carry1: {
      FpExt ones;
      for (size_t k = 0; k < 16; ++k) ones += zp[k];
      // Carry1 bytes carry an offset of 128, which subtracting 128·sum z^k removes; a byte of 130
      // contributes 2·16384 at its power of z.
      s.poly += (q - ones * Fp(128)) * Fp(16384);
      break;
    }
    case BigIntPolyOp::Carry2:
      s.poly += q * Fp(256);
      break;
    case BigIntPolyOp::EqZero:
      // zp[1] - 256 is z - 256, the factor (x - 256) evaluated at z; the identity holds when the
      // total plus this product is zero.
      if (s.total + (s.poly + q) * (zp[1] - FpExt(Fp(256))) != FpExt()) return Error("Invalid eqz in bigint accum");
      s = BigIntAccumState{};
      break;
    default:
      fatal("big-integer record with an op outside 0..6");
  }
  return {};
}

Status fill_bigint_accum_state(const AcceleratorRecords& records, const FpExt& z, uint32_t* accum, uint64_t rows) {
  FpExt zp[17];
  zp[0] = FpExt::one();
  // zp[k] = z^k for k from 0 to 16; zp[16] is the shift factor.
  for (size_t k = 1; k <= 16; ++k) zp[k] = zp[k - 1] * z;
  BigIntAccumState state;
  for (size_t i = 0; i < records.size(); ++i) {
    const BigIntRecord* r = records.bigint(i);
    // Records of other accelerators are skipped, and their rows are left as they are.
    if (r == nullptr) continue;
    ORNIX_TRY(apply_bigint_accum(state, *r, zp));
    // The record index is also its row, so it must fall inside the buffer of `rows` rows.
    ORNIX_CHECK(i < rows, "big-integer record past the accumulation buffer");
    const FpExt* parts[3] = {&state.poly, &state.term, &state.total};
    // Column j holds lane j%4 of part j/4; for example, j = 5 is lane 1 of term, stored at 5·rows
    // + i.
    for (size_t j = 0; j < 12; ++j) accum[j * rows + i] = (*parts[j / 4])[j % 4].raw();
  }
  return {};
}

}  // namespace ornix::rv32im
