// The range checks of the columns that the row blocks use as selectors, bits and carry
// digits: one-hot groups (each a bit, together summing to 1), bits and two-bit digits.
// They are terms only: the row kernel writes these cells from their definitions.
#pragma once

#include <cstddef>
#include <vector>

#include "circuit-recursion/kernels/row_values.h"
#include "circuit-recursion/program/row_format.h"

namespace ornix::recursion {

namespace checks {

template <class X>
void bit(X& x, const ValOf<X>& v) {
  x.eqz(v * (x.konst(1) - v));
}

template <class X>
void one_hot(X& x, const std::vector<ValOf<X>>& vs) {
  ValOf<X> sum = vs[0];
  for (const auto& v : vs) bit(x, v);
  for (size_t i = 1; i < vs.size(); ++i) sum = sum + vs[i];
  x.eqz(sum - x.konst(1));
}

template <class X>
void data_one_hot(X& x, size_t first, size_t n) {
  std::vector<ValOf<X>> vs;
  for (size_t c = first; c < first + n; ++c) vs.push_back(x.cell(c));
  one_hot(x, vs);
}

template <class X>
void data_bits(X& x, size_t first, size_t last) {
  for (size_t c = first; c <= last; ++c) bit(x, x.cell(c));
}

}  // namespace checks

template <class X>
void selector_checks(X& x) {
  using namespace checks;
  auto groups = [&] { one_hot(x, {x.code(kP2Group0), x.code(kP2Group0 + 1), x.code(kP2Group0 + 2)}); };
  x.shared_block(SharedChain::kGroupOneHot, x.code(kSelPoseidon2Load), groups);
  x.shared_block(SharedChain::kGroupOneHot, x.code(kSelPoseidon2Output), groups);
  x.block(x.code(kSelMicro), [&] {
    for (size_t s = 0; s < kMicroSlots; ++s) data_one_hot(x, 90 + 12 * s, kMicroOpCount);
  });
  x.block(x.code(kSelMacro), [&] {
    const ValOf<X> one = x.konst(1), two = x.konst(2), three = x.konst(3);
    for (size_t c = 5; c <= 10; ++c) {
      const ValOf<X> d = x.cell(c);
      x.eqz(d * (one - d) * (two - d) * (three - d));
    }
    x.block(x.code(kMacroBitAndElem), [&] { data_bits(x, 36, 97); });
    x.block(x.code(kMacroBitOpShorts), [&] { data_bits(x, 36, 99); });
    for (size_t col = kMacroShaInit; col <= kMacroShaExpand; ++col)
      x.shared_block(SharedChain::kShaBits, x.code(col), [&] {
        data_bits(x, 26, 57);
        data_bits(x, 60, 91);
        data_bits(x, 94, 125);
      });
    x.block(x.code(kMacroSetGlobal), [&] { data_one_hot(x, 11, 4); });
  });
}

}  // namespace ornix::recursion
