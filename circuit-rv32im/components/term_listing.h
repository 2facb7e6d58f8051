// A context of the constraint concept that lists a circuit's terms one by one instead of
// mixing them: each term's value under W assignments of the cells at once, whether it is an
// extension term, how deep it sits in blocks, and its value times the selectors of the blocks
// around it. Tests and diagnostics use it to name terms by position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/fp.h"
#include "core/fp_ext.h"
#include "zkp/prove/packed_fp.h"

namespace ornix::circuit::rv32im_v2::components {

template <size_t W>
class TermListingContext {
 public:
  using Val = PackedFp<W>;
  // The cell (group, column, back) under assignment `lane`.
  using CellFn = std::function<Fp(size_t lane, size_t group, size_t column, size_t back)>;

  struct Term {
    std::array<FpExt, W> value;  // the term itself
    std::array<FpExt, W> gated;  // times the selectors of its enclosing blocks
    bool ext = false;
    size_t depth = 0;
  };
  struct Mix {
    std::vector<size_t> terms;  // indices into terms(), in position order
  };

  // The global output cell i under assignment `lane`.
  using OutputFn = std::function<Fp(size_t lane, size_t index)>;

  explicit TermListingContext(CellFn cells, OutputFn outputs = {})
      : cells_(std::move(cells)), outputs_(std::move(outputs)) {}

  Val tap(size_t group, size_t column, size_t back) {
    Val v;
    for (size_t i = 0; i < W; ++i) v.v[i] = cells_(i, group, column, back);
    return v;
  }
  Val konst(uint32_t v) const { return Val::splat(Fp(v)); }
  Val output(size_t index) const {
    Val v = Val::splat(Fp());
    if (outputs_)
      for (size_t i = 0; i < W; ++i) v.v[i] = outputs_(i, index);
    return v;
  }
  Val mix(size_t) const { return Val::splat(Fp()); }
  Mix mix_start() const { return {}; }
  Mix constrain(Mix m, const Val& v) {
    Term t;
    for (size_t i = 0; i < W; ++i) t.value[i] = t.gated[i] = FpExt(v.v[i]);
    return push(std::move(m), t);
  }
  Mix constrain_ext(Mix m, const std::array<Val, 4>& l) {
    Term t;
    t.ext = true;
    for (size_t i = 0; i < W; ++i) t.value[i] = t.gated[i] = FpExt(l[0].v[i], l[1].v[i], l[2].v[i], l[3].v[i]);
    return push(std::move(m), t);
  }
  Mix mix_if(Mix outer, const Val& cond, const Mix& inner) {
    for (size_t idx : inner.terms) {
      Term& t = terms_[idx];
      for (size_t i = 0; i < W; ++i) t.gated[i] = t.gated[i] * cond.v[i];
      t.depth += 1;
      outer.terms.push_back(idx);
    }
    return outer;
  }

  const Term& term(size_t idx) const { return terms_[idx]; }

 private:
  Mix push(Mix m, const Term& t) {
    terms_.push_back(t);
    m.terms.push_back(terms_.size() - 1);
    return m;
  }

  CellFn cells_;
  OutputFn outputs_;
  std::vector<Term> terms_;
};

}  // namespace ornix::circuit::rv32im_v2::components
