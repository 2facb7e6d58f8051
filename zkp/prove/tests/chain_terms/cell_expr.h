// Expressions over a row's cells written as they read in the chain's description:
// `(1 - d(18)) * d(16, 1) - 48`, `t(238) - 4`, `bit(d(182))`. Each is a callable that the cases
// of explicit_terms.h take as their expression.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "core/fp_ext.h"

namespace ornix::chain_terms {

// A signed constant as a field value (negative values as p minus their magnitude).
inline Fp konst(int64_t v) {
  const Fp m = Fp::from_u64(static_cast<uint64_t>(v < 0 ? -v : v));
  return v < 0 ? -m : m;
}

class X {
 public:
  X() : X(0) {}
  X(BaseExpr f) : f_(std::move(f)) {}  // NOLINT: an expression converts implicitly
  X(int v) : X(static_cast<int64_t>(v)) {}  // NOLINT: constants mix with cells
  X(int64_t v) : f_([c = konst(v)](const Cells&) { return c; }) {}  // NOLINT
  X(Fp v) : f_([v](const Cells&) { return v; }) {}  // NOLINT
  Fp operator()(const Cells& c) const { return f_(c); }

  friend X operator+(const X& a, const X& b) { return X([a, b](const Cells& c) { return a(c) + b(c); }); }
  friend X operator-(const X& a, const X& b) { return X([a, b](const Cells& c) { return a(c) - b(c); }); }
  friend X operator*(const X& a, const X& b) { return X([a, b](const Cells& c) { return a(c) * b(c); }); }
  X operator-() const { return X([a = *this](const Cells& c) { return -a(c); }); }

 private:
  BaseExpr f_;
};

inline X d(size_t column, size_t back = 0) {
  return X([=](const Cells& c) { return c.data(column, back); });
}
inline X a(size_t column, size_t back = 0) {
  return X([=](const Cells& c) { return c.accum(column, back); });
}
inline X code(size_t column) {
  return X([=](const Cells& c) { return c.code(column); });
}
inline X g(size_t i) {
  return X([=](const Cells& c) { return c.global(i); });
}
inline X t(size_t slot) {
  return X([=](const Cells& c) { return c.t(slot); });
}
inline X pow2(unsigned k) { return X(Cells::pow2(k)); }
inline X inv_pow2(unsigned k) { return X(Cells::inv_pow2(k)); }
inline X sq(const X& x) { return x * x; }
inline X bit(const X& x) { return x - x * x; }

// Extension-valued expressions: four lanes, `ext_cells(64)` the FpExt in data[64..67].
class XE {
 public:
  explicit XE(std::function<FpExt(const Cells&)> f) : f_(std::move(f)) {}
  FpExt operator()(const Cells& c) const { return f_(c); }
  std::array<Fp, 4> lanes(const Cells& c) const { return f_(c).coeffs(); }
  operator ExtExpr() const {  // NOLINT: a case takes the lanes
    return [f = f_](const Cells& c) { return f(c).coeffs(); };
  }
  friend XE operator+(const XE& a, const XE& b) { return XE([a, b](const Cells& c) { return a(c) + b(c); }); }
  friend XE operator-(const XE& a, const XE& b) { return XE([a, b](const Cells& c) { return a(c) - b(c); }); }
  friend XE operator*(const XE& a, const XE& b) { return XE([a, b](const Cells& c) { return a(c) * b(c); }); }
  friend XE operator*(const XE& a, const X& b) { return XE([a, b](const Cells& c) { return a(c) * b(c); }); }
  friend XE operator*(const X& b, const XE& a) { return a * b; }

 private:
  std::function<FpExt(const Cells&)> f_;
};

inline XE ext(const X& x) {
  return XE([x](const Cells& c) { return FpExt(x(c)); });
}
inline XE ext_data(size_t column, size_t back = 0) {
  return XE([=](const Cells& c) {
    return FpExt(c.data(column, back), c.data(column + 1, back), c.data(column + 2, back), c.data(column + 3, back));
  });
}
inline XE ext_accum(size_t column, size_t back = 0) {
  return XE([=](const Cells& c) {
    return FpExt(c.accum(column, back), c.accum(column + 1, back), c.accum(column + 2, back),
                 c.accum(column + 3, back));
  });
}
inline XE ext_mix(size_t i) {
  return XE([=](const Cells& c) { return FpExt(c.mix(i), c.mix(i + 1), c.mix(i + 2), c.mix(i + 3)); });
}

using Path = std::vector<size_t>;
inline Path at(Path p, size_t k) {
  p.push_back(k);
  return p;
}

}  // namespace ornix::chain_terms
