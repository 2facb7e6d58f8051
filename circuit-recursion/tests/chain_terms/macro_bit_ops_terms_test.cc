// Macro-op bit operations: BIT_AND_ELEM on the 31 interleaved bits of lane 0 of both
// operands, BIT_OP_SHORTS on four 16-bit halves with its AND and XOR blocks.
#include <gtest/gtest.h>

#include "circuit-recursion/tests/chain_terms/row_terms.h"

namespace ornix::chain_terms::rec {
namespace {

// kAndElem and kShorts are the block starts 5 and 14 of the macro-op chain. The six outer
// BIT_OP_SHORTS terms sit at 0 to 5, so the AND block starts at 6 and, holding five terms, puts
// XOR at 11.
constexpr size_t kAndElem = 5, kShorts = 14, kAndBlock = 6, kXorBlock = 11;

// Σ 2^k · data[first + k] · data[other + k] over 16 bits: the AND of two halves.
X and_of_halves(size_t first, size_t other) {
  // The k = 0 term seeds the sum with weight 1. When every cell is a bit, each product is one AND
  // bit; for example, 0b101 and 0b110 give 4.
  X sum = d(first) * d(other);
  for (unsigned k = 1; k < 16; ++k) sum = sum + pow2(k) * (d(first + k) * d(other + k));
  return sum;
}

TEST(RecursionChainMacroBitOps, BitAndElem) {
  X product = d(36) * d(37);
  // A's 31 bits sit at the even columns 36 to 96 and B's at the odd columns 37 to 97, so the sum
  // is the AND of lane 0 of both operands.
  for (unsigned k = 1; k <= 30; ++k) product = product + pow2(k) * (d(36 + 2 * k) * d(37 + 2 * k));
  // Listed indices 368 to 376 follow WOM_FINI's 363 to 367. Lanes 1 to 3 of the result must be
  // zero.
  expect_terms({
      {"BIT_AND_ELEM address A", macro_term(kAndElem, 368), d(11) - code(18)},
      {"BIT_AND_ELEM address B", macro_term(kAndElem, 369), d(16) - code(19)},
      {"BIT_AND_ELEM bits of A", macro_term(kAndElem, 370), weighted_bits(36, 31, 2) - d(12)},
      {"BIT_AND_ELEM bits of B", macro_term(kAndElem, 371), weighted_bits(37, 31, 2) - d(17)},
      {"BIT_AND_ELEM result address", macro_term(kAndElem, 372), d(21) - code(0)},
      {"BIT_AND_ELEM result", macro_term(kAndElem, 373), d(22) - product},
      {"BIT_AND_ELEM result lane 1", macro_term(kAndElem, 374), d(23)},
      {"BIT_AND_ELEM result lane 2", macro_term(kAndElem, 375), d(24)},
      {"BIT_AND_ELEM result lane 3", macro_term(kAndElem, 376), d(25)},
  });
}

TEST(RecursionChainMacroBitOps, BitOpShorts) {
  // A's low and high halves start at columns 36 and 52, and B's at 68 and 84, sixteen bit cells
  // each.
  const X and_lo = and_of_halves(36, 68), and_hi = and_of_halves(52, 84);
  // AND recombines its halves as hi * 65536 + lo. XOR keeps each half in its own lane through a +
  // b - 2(a AND b); for example, 5 + 6 - 2·4 = 3.
  expect_terms({
      {"BIT_OP_SHORTS address A", macro_term(kShorts, 377), d(11) - code(18)},
      {"BIT_OP_SHORTS address B", macro_term(kShorts, 378), d(16) - code(19)},
      {"BIT_OP_SHORTS A low half", macro_term(kShorts, 379), weighted_bits(36, 16) - d(12)},
      {"BIT_OP_SHORTS B low half", macro_term(kShorts, 380), weighted_bits(68, 16) - d(17)},
      {"BIT_OP_SHORTS A high half", macro_term(kShorts, 381), weighted_bits(52, 16) - d(13)},
      {"BIT_OP_SHORTS B high half", macro_term(kShorts, 382), weighted_bits(84, 16) - d(18)},
      {"AND result address", macro_nested_term(kShorts, kAndBlock, 383), d(21) - code(0)},
      {"AND result", macro_nested_term(kShorts, kAndBlock, 384), d(22) - (and_hi * 65536 + and_lo)},
      {"AND result lane 1", macro_nested_term(kShorts, kAndBlock, 385), d(23)},
      {"AND result lane 2", macro_nested_term(kShorts, kAndBlock, 386), d(24)},
      {"AND result lane 3", macro_nested_term(kShorts, kAndBlock, 387), d(25)},
      {"XOR result address", macro_nested_term(kShorts, kXorBlock, 388), d(21) - code(0)},
      {"XOR low half", macro_nested_term(kShorts, kXorBlock, 389), d(22) - ((d(12) + d(17)) - 2 * and_lo)},
      {"XOR high half", macro_nested_term(kShorts, kXorBlock, 390), d(23) - ((d(13) + d(18)) - 2 * and_hi)},
      {"XOR result lane 2", macro_nested_term(kShorts, kXorBlock, 391), d(24)},
      {"XOR result lane 3", macro_nested_term(kShorts, kXorBlock, 392), d(25)},
  });
  // code(20) gates AND and its complement gates XOR, so a row whose code(20) is 0 or 1 is held by
  // exactly one of them.
  expect_blocks({
      {"AND block", {kMacroBlock, kShorts, kAndBlock}, code(20)},
      {"XOR block", {kMacroBlock, kShorts, kXorBlock}, 1 - code(20)},
  });
  expect_sizes({
      {"AND block", {kMacroBlock, kShorts, kAndBlock}, 5},
      {"XOR block", {kMacroBlock, kShorts, kXorBlock}, 5},
  });
}

}  // namespace
}  // namespace ornix::chain_terms::rec
