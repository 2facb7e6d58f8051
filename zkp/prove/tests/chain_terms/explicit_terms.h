// Explicit terms of the chain's description as test data, and the check that the chain derived
// from the circuit's code has the same values at random rows.
//
// A case names an item by its path, one entry per nested sum (a mixing-power index or a running
// exponent, as the circuit's description numbers them, see `ChainUnderTest`) and gives its
// expression over the row's cells. Scratch slots that the description defines once and then uses as terms
// are transcribed once (`SlotTable`) and read with `Cells::t`.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

#include "zkp/prove/tests/chain_terms/term_tree.h"
#include "core/fp.h"

namespace ornix {
// Field values in failure messages as their canonical hexadecimal value.
inline void PrintTo(const Fp& v, std::ostream* os) { *os << v.to_string(); }
}  // namespace ornix

namespace ornix::chain_terms {

class Cells;
using BaseExpr = std::function<Fp(const Cells&)>;
using ExtExpr = std::function<std::array<Fp, 4>(const Cells&)>;

// Scratch slots: each test file registers the slots it transcribes. A slot may be transcribed
// in more than one file (each where its terms are); every transcription must give the same
// value, so reading a slot checks them against each other.
class SlotTable {
 public:
  static SlotTable& instance();
  void add(size_t slot, BaseExpr e, const char* where);
  const std::vector<std::pair<BaseExpr, const char*>>* find(size_t slot) const;

 private:
  std::map<size_t, std::vector<std::pair<BaseExpr, const char*>>> slots_;
};

struct SlotRegistrar {
  SlotRegistrar(const char* where, std::initializer_list<std::pair<size_t, BaseExpr>> slots) {
    for (const auto& [slot, e] : slots) SlotTable::instance().add(slot, e, where);
  }
};

// The row's cells as the expressions read them.
class Cells {
 public:
  explicit Cells(const RandomRow& row) : row_(row) {}
  Fp data(size_t column, size_t back = 0) const { return row_.data(column, back); }
  Fp accum(size_t column, size_t back = 0) const { return row_.accum(column, back); }
  Fp code(size_t column, size_t back = 0) const { return row_.code(column, back); }
  Fp global(size_t i) const { return row_.global(i); }
  Fp mix(size_t i) const { return row_.mix(i); }
  // A scratch slot's value; a slot not transcribed is a fatal test fault.
  Fp t(size_t slot) const;
  // 2^k and 2^-k as field values.
  static Fp pow2(unsigned k) { return Fp(2).pow(k); }
  static Fp inv_pow2(unsigned k) { return Fp(2).pow(k).inv(); }

 private:
  const RandomRow& row_;
};

struct TermCase {
  const char* where;          // the description's place, for the failure message
  std::vector<size_t> path;   // down to the term
  BaseExpr expr;
};

struct ExtTermCase {
  const char* where;
  std::vector<size_t> path;
  ExtExpr expr;
};

struct BlockCase {
  const char* where;
  std::vector<size_t> path;   // down to the block
  BaseExpr selector;
};

// A block's number of constraints, as the description counts them (empty blocks count none).
struct SizeCase {
  const char* where;
  std::vector<size_t> path;   // down to the block
  size_t constraints;
};

// Two items the description says are the same (a shared term or slot, a sub-sum folded again
// in another arm): equal values, or equal selectors and equal inner chains.
struct SameCase {
  const char* where;
  std::vector<size_t> path;
  std::vector<size_t> same_as;
};

// Builds (once per seed) the chain at a few random rows and checks every case there.
void expect_terms(const std::vector<TermCase>& terms);
void expect_ext_terms(const std::vector<ExtTermCase>& terms);
void expect_blocks(const std::vector<BlockCase>& blocks);
void expect_same(const std::vector<SameCase>& pairs);
void expect_sizes(const std::vector<SizeCase>& blocks);

}  // namespace ornix::chain_terms
