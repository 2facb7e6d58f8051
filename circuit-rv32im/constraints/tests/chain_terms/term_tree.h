// The RV32IM constraint chain evaluated at one random row and kept as a tree: every term's
// value and every block's selector and inner chain, addressed by mixing-power indices. The
// explicit terms of the chain's description are checked against this tree at random points.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/fp.h"

namespace ornix::circuit::rv32im_v2::chain_terms {

// One item of a chain: a term (base field, or four extension lanes) or a block (a selector
// and an inner chain).
struct ChainItem;
using ChainList = std::vector<ChainItem>;

struct ChainItem {
  size_t start = 0;  // exponent of the item's mixing power within its chain
  bool block = false;
  bool ext = false;
  std::array<Fp, 4> value{};  // a term's value (lane 0 for a base-field term)
  Fp selector;               // a block's selector
  std::shared_ptr<const ChainList> inner;  // a block's chain
};

// Random cells for one row: every (group, column, back) read gets its own random value, as do
// the globals and the mix.
class RandomRow {
 public:
  static constexpr size_t kAccum = 0, kCode = 1, kData = 2;

  explicit RandomRow(uint64_t seed) : rng_(seed) {}

  Fp cell(size_t group, size_t column, size_t back) const {
    return draw(cells_, std::make_tuple(group, column, back));
  }
  Fp data(size_t column, size_t back = 0) const { return cell(kData, column, back); }
  Fp accum(size_t column, size_t back = 0) const { return cell(kAccum, column, back); }
  Fp code(size_t column, size_t back = 0) const { return cell(kCode, column, back); }
  Fp global(size_t i) const { return draw(globals_, i); }
  Fp mix(size_t i) const { return draw(mix_, i); }

 private:
  template <typename K>
  Fp draw(std::map<K, Fp>& m, const K& k) const {
    auto it = m.find(k);
    if (it != m.end()) return it->second;
    const Fp v(static_cast<uint32_t>(rng_() % Fp::kP));
    m.emplace(k, v);
    return v;
  }
  mutable std::mt19937_64 rng_;
  mutable std::map<std::tuple<size_t, size_t, size_t>, Fp> cells_;
  mutable std::map<size_t, Fp> globals_;
  mutable std::map<size_t, Fp> mix_;
};

// The constraint context that builds the tree. Chains are persistent lists while they grow
// (a constraint adds one item without copying the chain), turned into vectors at the end.
class TermTreeContext {
 public:
  using Val = Fp;
  struct Node;
  struct Mix {
    std::shared_ptr<const Node> last;
    size_t power = 0;
  };
  struct Node {
    std::shared_ptr<const Node> prev;
    ChainItem item;
    Mix inner;  // a block's chain while it is still a list
  };

  explicit TermTreeContext(const RandomRow& row) : row_(row) {}

  Fp tap(size_t group, size_t column, size_t back) const { return row_.cell(group, column, back); }
  Fp konst(uint32_t v) const { return Fp(v); }
  Fp output(size_t i) const { return row_.global(i); }
  Fp mix(size_t i) const { return row_.mix(i); }
  Mix mix_start() const { return {}; }
  Mix constrain(const Mix& m, Fp v) {
    ChainItem it;
    it.value = {v, Fp(), Fp(), Fp()};
    return push(m, std::move(it), 1, {});
  }
  Mix constrain_ext(const Mix& m, const std::array<Fp, 4>& l) {
    ChainItem it;
    it.ext = true;
    it.value = l;
    return push(m, std::move(it), 1, {});
  }
  Mix mix_if(const Mix& outer, Fp cond, const Mix& inner) {
    ChainItem it;
    it.block = true;
    it.selector = cond;
    return push(outer, std::move(it), inner.power, inner);
  }

  // Every exponent a chain item starts at, in increasing order: the mixing-power table.
  std::vector<size_t> exponent_table() const { return {exponents_.begin(), exponents_.end()}; }

  static std::shared_ptr<const ChainList> to_list(const Mix& m);

 private:
  Mix push(const Mix& m, ChainItem item, size_t size, const Mix& inner) {
    exponents_.insert(m.power);
    item.start = m.power;
    auto n = std::make_shared<Node>();
    n->prev = m.last;
    n->item = std::move(item);
    n->inner = inner;
    return {std::move(n), m.power + size};
  }
  const RandomRow& row_;
  std::set<size_t> exponents_;
};

// The whole chain at one random row, addressed the way the chain's description addresses it:
// a path of mixing-power indices (indices into the exponent table), one per nested chain, the
// last naming a term, the ones before it blocks.
class TermTree {
 public:
  explicit TermTree(uint64_t seed);

  const RandomRow& row() const { return row_; }
  const std::vector<size_t>& exponent_table() const { return exponents_; }

  // The item at a path, or null with a reason when the path names nothing.
  const ChainItem* find(const std::vector<size_t>& path, std::string* why) const;

 private:
  RandomRow row_;
  std::vector<size_t> exponents_;
  std::shared_ptr<const ChainList> root_;
};

}  // namespace ornix::circuit::rv32im_v2::chain_terms
