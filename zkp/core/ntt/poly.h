// Evaluation of a polynomial with extension-field coefficients by synthetic division.
#pragma once

#include <span>

#include "core/fp_ext.h"

namespace ornix {

// coeffs holds p(X) in ascending order (element i is the coefficient of X^i). Returns p(z) and
// replaces coeffs, in place, by the quotient (p(X) - p(z)) / (X - z), its top element set to 0.
FpExt synthetic_divide(std::span<FpExt> coeffs, const FpExt& z);

}  // namespace ornix
