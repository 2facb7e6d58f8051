// The RV32IM arms' expression shorthands beyond the shared ones: the carried-in cells and
// builders for the runs of terms that the description gives as one template (memory
// transactions, IsZero, OneHot).
#pragma once

#include <utility>
#include <vector>

#include "zkp/prove/tests/chain_terms/cell_expr.h"

namespace ornix::chain_terms::rv32im {

// A carried-in value (the previous row's cell, 0 on the first row) and the carried-in mode.
inline X carried(size_t column) { return (1 - d(18)) * d(column, 1); }
inline X carried_mode() { return (1 - d(18)) * d(17, 1) + d(18); }

// Appends the cases of one block: `add(k, V)` is the term at index k of the block.
class BlockTerms {
 public:
  BlockTerms(std::vector<TermCase>& out, const char* where, Path block)
      : out_(out), where_(where), block_(std::move(block)) {}
  BlockTerms& add(size_t k, X v) {
    out_.push_back({where_, at(block_, k), v});
    return *this;
  }
  // One term per index from k on, each the template applied to the next argument.
  template <typename T, typename F>
  BlockTerms& run(size_t k, const std::vector<T>& args, F f) {
    for (const auto& a : args) add(k++, f(a));
    return *this;
  }
  // A run of cells that must be 0, at consecutive indices from k.
  BlockTerms& zeros(size_t k, const std::vector<size_t>& columns) {
    return run(k, columns, [](size_t col) { return d(col); });
  }
  // The memory-argument check of one group (columns b..b+8, cycle look-up e, e+1) at word
  // address A and access cycle T, from index s: count -1, count +1, cycle, the constant 0 of the
  // shared address, the address, (reads only) the unchanged halves, then the cycle look-up.
  BlockTerms& memory_read(size_t s, size_t b, size_t e, const X& address, const X& cycle) {
    memory_head(s, b, address, cycle);
    add(s + 5, d(b + 3) - d(b + 7)).add(s + 6, d(b + 4) - d(b + 8));
    return is_cycle(s + 7, b, e);
  }
  BlockTerms& memory_write(size_t s, size_t b, size_t e, const X& address, const X& cycle) {
    memory_head(s, b, address, cycle);
    return is_cycle(s + 5, b, e);
  }
  // The seven terms of an access with neither the read nor the written-value terms.
  BlockTerms& memory_access(size_t s, size_t b, size_t e, const X& address, const X& cycle) {
    return memory_write(s, b, e, address, cycle);
  }
  // IsZero of v with flag z and inverse i: z - z², v·i + z - 1, v·z, z·i.
  BlockTerms& is_zero(size_t k, const X& v, size_t z, size_t i) {
    return add(k, bit(d(z))).add(k + 1, v * d(i) + d(z) - 1).add(k + 2, v * d(z)).add(k + 3, d(z) * d(i));
  }
  // OneHot of bits b0..b3 with index n: four bit checks, the sum, the index.
  BlockTerms& one_hot4(size_t k, size_t b0, const X& n) {
    for (size_t j = 0; j < 4; ++j) add(k + j, bit(d(b0 + j)));
    add(k + 4, d(b0) + d(b0 + 1) + d(b0 + 2) + d(b0 + 3) - 1);
    return add(k + 5, d(b0 + 1) + 2 * d(b0 + 2) + 3 * d(b0 + 3) - n);
  }
  const Path& block() const { return block_; }

 private:
  void memory_head(size_t s, size_t b, const X& address, const X& cycle) {
    add(s, d(b) + 1).add(s + 1, d(b + 5) - 1).add(s + 2, d(b + 6) - cycle).add(s + 3, 0).add(s + 4, d(b + 1) - address);
  }
  BlockTerms& is_cycle(size_t k, size_t b, size_t e) {
    return add(k, d(e) - 1).add(k + 1, d(e + 1) + d(b + 2) - d(b + 6) + 1);
  }
  std::vector<TermCase>& out_;
  const char* where_;
  Path block_;
};

inline X read_cycle() { return 2 * d(0); }
inline X write_cycle() { return 2 * d(0) + 1; }

}  // namespace ornix::chain_terms::rv32im
