// The operations that the compute interface defines itself: preparation and division of the
// combination polynomials.
#include "zkp/hal/hal.h"

#include <algorithm>
#include <string>

#include "common/fatal.h"
#include "zkp/core/ntt/poly.h"
#include "zkp/hal/parallel.h"

namespace ornix {

namespace {

// Ends the program with the kind of position that was out of range, its value and the length it
// was checked against.
[[noreturn]] void prepare_fatal(const char* what, size_t index, size_t length) {
  fatal(std::string("combos_prepare: index out of range: ") + what + " " + std::to_string(index) +
        " but the length is " + std::to_string(length));
}

}  // namespace

// Subtracts cur * ood_coeffs[pos] from combination cells. Register r takes the next reg_sizes[r]
// coefficients into block reg_combo_ids[r] (cells c * cycles + i), and cur gains one factor of mix
// per register. Registers beyond the shorter of the two lists are ignored. With sizes {2, 1}, ids
// {0, 1} and cycles 4: w[0] and w[1] lose ood[0] and ood[1], and w[4] loses mix * ood[2].
void Hal::combos_prepare(const CpuBuffer<FpExt>& combos, std::span<const FpExt> ood_coeffs,
                         size_t combo_count, size_t cycles, std::span<const uint32_t> reg_sizes,
                         std::span<const uint32_t> reg_combo_ids, const FpExt& mix) {
  auto w = combos.write_slice();
  FpExt cur = FpExt::one();
  size_t pos = 0;
  auto subtract = [&](size_t at, size_t from) {
    if (at >= w.size()) prepare_fatal("combination position", at, w.size());
    if (from >= ood_coeffs.size()) prepare_fatal("ood_coeffs position", from, ood_coeffs.size());
    w[at] -= cur * ood_coeffs[from];
  };
  size_t regs = std::min(reg_sizes.size(), reg_combo_ids.size());
  for (size_t r = 0; r < regs; ++r) {
    size_t s = reg_sizes[r];
    size_t c = reg_combo_ids[r];
    for (size_t i = 0; i < s; ++i) subtract(c * cycles + i, pos + i);
    cur *= mix;
    pos += s;
  }
  // The next 16 coefficients all go into one cell, the first past the combo_count blocks, each
  // scaled by the next power of mix.
  for (int t = 0; t < 16; ++t) {
    subtract(combo_count * cycles, pos);
    pos += 1;
    cur *= mix;
  }
}

// Block k (cells [k * cycles, (k + 1) * cycles)) is divided in place by each of its points in
// turn. A non-zero remainder ends the program and reports points[k].index. Only the first
// min(blocks, points) blocks are touched, one worker per block.
void Hal::combos_divide(const CpuBuffer<FpExt>& combos, std::vector<ComboPoints> points,
                        size_t cycles) {
  auto w = combos.write_slice();
  if (cycles == 0) fatal("combos_divide: attempt to divide by zero: cycles is 0");
  size_t pairs = std::min(w.size() / cycles, points.size());
  hal_detail::parallel_units(pairs, [&](size_t k) {
    std::span<FpExt> block = w.span().subspan(k * cycles, cycles);
    for (const FpExt& z : points[k].points) {
      FpExt rem = synthetic_divide(block, z);
      if (rem != FpExt::zero())
        fatal("assertion failed: `(left == right)`\n  left: `" + rem.to_string() +
              "`,\n right: `" + FpExt::zero().to_string() + "`: i: " +
              std::to_string(points[k].index));
    }
  });
}

}  // namespace ornix
