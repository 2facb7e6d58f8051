/*
 * Gives text forms of field elements and the out-of-line extension product.
 */
#include "core/fp.h"

#include <cstdio>

#include "core/fp_ext.h"

namespace ornix {

std::string Fp::to_string() const {
  char buf[16];
  // Prints the canonical value, not the Montgomery word.
  std::snprintf(buf, sizeof buf, "0x%08x", as_u32());
  return buf;
}

std::string FpExt::to_string() const {
  return "[" + c_[0].to_string() + ", " + c_[1].to_string() + ", " + c_[2].to_string() + ", " +
         c_[3].to_string() + "]";
}

FpExt fp_ext_mul(const FpExt& a, const FpExt& b) { return a * b; }

}  // namespace ornix
