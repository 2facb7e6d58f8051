// A circuit's constraint chain evaluated at one random row and kept as a tree: every term's
// value and every block's selector and inner chain, addressed by a path with one entry per
// nested chain. The terms written down as test data are checked against this tree at random
// points.
//
// The library serves any circuit written over the constraint concept of
// zkp/prove/constraint_builder.h: each test binary that links it defines
// `chain_under_test()`, which names the circuit's chain and how its cases address it.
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
#include "zkp/verify/taps.h"

namespace ornix::chain_terms {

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

// The number of constraints a chain holds: the exponent by which it moves the chain it is
// folded into (a term counts one, a block its inner chain's number, an empty block none).
size_t chain_size(const ChainList& chain);

// Equal items: terms of equal value, or blocks of equal selector and equal inner chains; equal
// chains: equal items at equal exponents.
bool same_item(const ChainItem& a, const ChainItem& b);
bool same_chain(const ChainList& a, const ChainList& b);

// Random cells for one row: every (group, column, back) read gets its own random value, as do
// the globals and the mix.
class RandomRow {
 public:
  static constexpr size_t kAccum = kRegisterGroupAccum, kCode = kRegisterGroupCode, kData = kRegisterGroupData;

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

// The chain a test binary checks, and how its cases address items. A path entry is either a
// mixing-power index (an index into the exponent table) or the running exponent itself, the
// way the chain's written description numbers its items. Where a run of empty blocks stands
// before an item, they all start at its exponent; the path names the item that takes it.
struct ChainUnderTest {
  enum class Path { kTableIndex, kExponent };
  TermTreeContext::Mix (*build)(TermTreeContext&);
  Path path;
};

// Defined once by each test binary.
const ChainUnderTest& chain_under_test();

// The whole chain at one random row, addressed by paths: one entry per nested chain, the last
// naming a term or block, the ones before it blocks.
class TermTree {
 public:
  explicit TermTree(uint64_t seed);

  const RandomRow& row() const { return row_; }
  const std::vector<size_t>& exponent_table() const { return exponents_; }
  const ChainList& root() const { return *root_; }

  // The item at a path, or null with a reason when the path names nothing.
  const ChainItem* find(const std::vector<size_t>& path, std::string* why) const;

 private:
  RandomRow row_;
  std::vector<size_t> exponents_;
  std::shared_ptr<const ChainList> root_;
};

}  // namespace ornix::chain_terms
