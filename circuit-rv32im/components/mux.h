// A mux over arms in declaration order, each under its selector. Witness mode runs only the
// first arm whose selector is nonzero (the later selectors are not looked at); constraint
// mode emits every arm as a block under its selector and gives the result sum_i s_i * r_i.
// An arm returns nothing, one Val or an array of Vals.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "circuit-rv32im/components/values.h"
#include "common/fatal.h"

namespace ornix::circuit::rv32im_v2::components {

namespace mux_detail {

template <class V>
V weighted(const V& s, const V& r) {
  return s * r;
}
template <class V, size_t K>
std::array<V, K> weighted(const V& s, const std::array<V, K>& r) {
  std::array<V, K> out;
  for (size_t i = 0; i < K; ++i) out[i] = s * r[i];
  return out;
}
template <class V>
V sum(const V& a, const V& b) {
  return a + b;
}
template <class V, size_t K>
std::array<V, K> sum(const std::array<V, K>& a, const std::array<V, K>& b) {
  std::array<V, K> out;
  for (size_t i = 0; i < K; ++i) out[i] = a[i] + b[i];
  return out;
}

}  // namespace mux_detail

template <class X, class First, class... Rest>
auto mux(X& x, const std::array<ValOf<X>, 1 + sizeof...(Rest)>& selectors, First&& first, Rest&&... rest) {
  using R = std::invoke_result_t<First&>;
  constexpr bool kVoid = std::is_void_v<R>;
  using Out = std::conditional_t<kVoid, int, R>;
  Out out{};
  size_t k = 0;
  if constexpr (X::kWitness) {
    bool done = false;
    auto try_arm = [&](auto& arm) {
      if (!done && canonical(selectors[k]) != 0) {
        if constexpr (kVoid)
          arm();
        else
          out = arm();
        done = true;
      }
      ++k;
    };
    try_arm(first);
    (try_arm(rest), ...);
    if (!done) fatal("Reached unreachable mux arm");
  } else {
    auto emit_arm = [&](auto& arm) {
      const ValOf<X> s = selectors[k];
      x.block(s, [&] {
        if constexpr (kVoid) {
          arm();
        } else {
          Out r = mux_detail::weighted(s, arm());
          out = k == 0 ? r : mux_detail::sum(out, r);
        }
      });
      ++k;
    };
    emit_arm(first);
    (emit_arm(rest), ...);
  }
  if constexpr (!kVoid) return out;
}

}  // namespace ornix::circuit::rv32im_v2::components
