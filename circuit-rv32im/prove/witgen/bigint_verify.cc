/*
 * Runs the verify program's polynomial machine exactly, over byte polynomials with integer
 * coefficients. apply updates poly, term and total for each op. EqZero requires total + (poly +
 * D)·(x - 256) to be the zero polynomial and then resets the state. extract_carries supplies the
 * host's carry bytes of the total, computing them once per round until EqZero clears
 * carries_ready_.
 */
#include "circuit-rv32im/prove/witgen/bigint_verify.h"

namespace ornix::rv32im {

Status BigIntPolyMachine::apply(BigIntPolyOp op, uint32_t coeff, std::span<const uint8_t, 16> data) {
  const BytePoly d = BytePoly::from_bytes(data);
  switch (op) {
    case BigIntPolyOp::Reset:
      poly_ = BytePoly();
      term_ = BytePoly::constant(1);
      total_ = BytePoly();
      return {};
    case BigIntPolyOp::Shift: {
      // Shifting can fail inside shifted16; the error is passed up and poly_ keeps its old value.
      ORNIX_ASSIGN_OR_RETURN(poly_, (poly_ + d).shifted16());
      return {};
    }
    case BigIntPolyOp::SetTerm:
      term_ = poly_ + d;
      poly_ = BytePoly();
      return {};
    case BigIntPolyOp::AddTotal: {
      ORNIX_ASSIGN_OR_RETURN(BytePoly product, (poly_ + d).times(term_));
      // coeff - 4 maps a 3-bit coeff onto -4..3, matching the field version's scaling.
      total_ = total_ + product.scaled(int32_t(coeff) - 4);
      term_ = BytePoly::constant(1);
      poly_ = BytePoly();
      return {};
    }
    case BigIntPolyOp::Carry1: {
      // The high parts of sixteen carries: (D - 128) * 2^14. The old poly, not poly + D.
      std::array<int32_t, 16> c;
      // A byte of 128 adds nothing, and 129 adds 16384 at its position.
      for (size_t k = 0; k < 16; ++k) c[k] = (int32_t(data[k]) - 128) * (1 << 14);
      poly_ = poly_ + BytePoly::from_coeffs(c);
      return {};
    }
    case BigIntPolyOp::Carry2:
      poly_ = poly_ + d.scaled(1 << 8);
      return {};
    case BigIntPolyOp::EqZero: {
      const int32_t x_minus_256[] = {-256, 1};
      // Multiplies by x - 256, so the total plus this product is zero exactly when it is divisible
      // by x - 256 with matching carries.
      ORNIX_ASSIGN_OR_RETURN(BytePoly q, (poly_ + d).times(BytePoly::from_coeffs(x_minus_256)));
      total_ = total_ + q;
      if (!total_.is_zero()) return Error("Invalid eqz in bigint program");
      poly_ = BytePoly();
      term_ = BytePoly::constant(1);
      total_ = BytePoly();
      carries_ready_ = false;
      return {};
    }
  }
  // Reached only for op values outside the seven cases.
  return Error("Invalid poly_op in bigint program");
}

Status BigIntPolyMachine::extract_carries(BigIntPolyOp op, uint32_t off, std::array<uint8_t, 16>& out) {
  // These ops never take carries from the host.
  if (op == BigIntPolyOp::SetTerm || op == BigIntPolyOp::AddTotal || op == BigIntPolyOp::Reset)
    return Error("Invalid poly_op in bigint program");
  if (!carries_ready_) {
    carries_ready_ = true;
    // Carries of the current total are computed once and reused by every later block until EqZero
    // clears the flag.
    ORNIX_ASSIGN_OR_RETURN(carries_, byte_poly_carries(total_));
  }
  // A block past the carries is an invalid program.
  if (uint64_t{16} * off + 16 > carries_.size()) return Error("bigint carry block out of range");
  for (size_t k = 0; k < 16; ++k) {
    const int32_t v = carries_[16 * size_t{off} + k];
    switch (op) {
      // Carry1 gives bits 14 and up plus the offset of 128 that apply removes, Carry2 gives bits
      // 8..13, and the default gives the low byte by truncation.
      case BigIntPolyOp::Carry1: out[k] = uint8_t((v >> 14) + 128); break;
      case BigIntPolyOp::Carry2: out[k] = uint8_t((v >> 8) & 63); break;
      default: out[k] = uint8_t(v); break;  // Shift and EqZero: the low byte
    }
  }
  return {};
}

}  // namespace ornix::rv32im
