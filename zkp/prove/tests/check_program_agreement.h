// The agreement a circuit's compiled check program owes the verifier: on random cells of a
// small extended domain, every kernel the processor runs gives, at every row, the recorded
// step program's value (poly_ext_eval at that row's taps) times 1 / (x^n - 1); the row
// evaluation gives that value itself. With `extreme` the cells, outputs and mix are drawn
// from 0, 1 and p - 1 only, so that the kernels' unreduced sums of products meet their
// largest values.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "zkp/core/ntt/roots_of_unity.h"
#include "zkp/prove/check_program.h"
#include "zkp/verify/step_program.h"

namespace ornix::testing {

template <class System>
void expect_check_program_matches_step_program(const System& system, size_t po2, uint64_t seed, bool extreme = false) {
  std::mt19937_64 rng(seed);
  auto any = [&] { return Fp(static_cast<uint32_t>(rng() % Fp::kP)); };
  auto fp = [&] {
    static constexpr uint32_t kExtremes[3] = {0, 1, Fp::kP - 1};
    return extreme ? Fp(kExtremes[rng() % 3]) : any();
  };
  const size_t n = size_t(1) << po2, domain = 4 * n;
  const auto widths = system.circuit().group_widths();
  std::array<std::vector<Fp>, 3> cells;
  for (size_t g = 0; g < 3; ++g) {
    cells[g].resize(widths[g] * domain);
    for (Fp& c : cells[g]) c = fp();
  }
  std::vector<Fp> outputs(system.circuit().output_count()), mix(system.circuit().mix_size());
  for (Fp& o : outputs) o = fp();
  for (Fp& m : mix) m = fp();
  const FpExt poly_mix(any(), any(), any(), any());
  std::array<Fp, 4> inv_zeroed;
  for (size_t k = 0; k < 4; ++k) inv_zeroed[k] = (Fp(3).pow(n) * ROOTS_OF_UNITY_INV[2].pow(k) - Fp::one()).inv();

  // The verifier's value at every row.
  const TapTable& taps = system.taps();
  std::vector<FpExt> want(domain);
  std::vector<FpExt> eval_us(taps.tap_count());
  for (size_t row = 0; row < domain; ++row) {
    for (size_t t = 0; t < taps.tap_count(); ++t) {
      const TapRecord& r = taps.taps[t];
      eval_us[t] = FpExt(cells[r.group][r.offset * domain + (row + domain - 4 * r.back) % domain]);
    }
    want[row] = poly_ext_eval(system.program(), poly_mix, eval_us, outputs, mix).total;
  }

  const Fp* cols[3] = {cells[0].data(), cells[1].data(), cells[2].data()};
  // The row evaluation (the constraint code over one row's cells) at a few rows.
  const std::vector<FpExt> pows = system.mix_powers(poly_mix);
  for (size_t row : {size_t{0}, size_t{1}, domain / 2 + 3, domain - 1})
    EXPECT_EQ(system.eval_row(cols, domain, row, outputs.data(), mix.data(), pows.data()), want[row]) << "row " << row;
  for (CheckKernel kernel : available_check_kernels()) {
    std::vector<Fp> got(4 * domain);
    system.check_program().eval(cols, domain, outputs.data(), mix.data(), poly_mix, inv_zeroed, got.data(), kernel);
    size_t wrong = 0;
    for (size_t row = 0; row < domain; ++row)
      for (size_t k = 0; k < 4; ++k) wrong += got[k * domain + row] != want[row][k] * inv_zeroed[row & 3];
    EXPECT_EQ(wrong, 0u) << "kernel " << int(kernel) << " of " << available_check_kernels().size();
  }
}

}  // namespace ornix::testing
