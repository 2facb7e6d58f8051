/*
 * Implements the tree side of the chain checks. chain_size and the same_* comparisons read
 * finished chains. to_list turns the persistent lists built during evaluation into vectors,
 * recursing into blocks. TermTree builds the chain under test at its random row and keeps the
 * exponent table. find walks a path one chain per entry, choosing the item at each exponent.
 */
#include "zkp/prove/tests/chain_terms/term_tree.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace ornix::chain_terms {

size_t chain_size(const ChainList& chain) {
  if (chain.empty()) return 0;
  const ChainItem& last = chain.back();
  // Starts are running exponents, so the last item's start plus its own size is the whole size.
  // For example, terms at 0 and 1 followed by a block of size 3 at 2 give 5.
  return last.start + (last.block ? chain_size(*last.inner) : 1);
}

bool same_chain(const ChainList& a, const ChainList& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].start != b[i].start || !same_item(a[i], b[i])) return false;
  return true;
}

bool same_item(const ChainItem& a, const ChainItem& b) {
  if (a.block != b.block) return false;
  // Terms compare all four lanes and not the ext flag.
  if (!a.block) return a.value == b.value;
  return a.selector == b.selector && same_chain(*a.inner, *b.inner);
}

std::shared_ptr<const ChainList> TermTreeContext::to_list(const Mix& m) {
  auto out = std::make_shared<ChainList>();
  // Following prev goes from the newest item to the oldest, so the list is reversed afterwards.
  for (const Node* n = m.last.get(); n != nullptr; n = n->prev.get()) {
    out->push_back(n->item);
    if (n->item.block) out->back().inner = to_list(n->inner);
  }
  std::reverse(out->begin(), out->end());
  return out;
}

TermTree::TermTree(uint64_t seed) : row_(seed) {
  TermTreeContext c(row_);
  const TermTreeContext::Mix top = chain_under_test().build(c);
  // The exponent table is read only after build has pushed every item.
  exponents_ = c.exponent_table();
  root_ = TermTreeContext::to_list(top);
}

const ChainItem* TermTree::find(const std::vector<size_t>& path, std::string* why) const {
  const bool by_index = chain_under_test().path == ChainUnderTest::Path::kTableIndex;
  const ChainList* chain = root_.get();
  const ChainItem* item = nullptr;
  for (size_t depth = 0; depth < path.size(); ++depth) {
    // In index mode, an entry is a position in the exponent table.
    if (by_index && path[depth] >= exponents_.size()) {
      *why = "mixing-power index " + std::to_string(path[depth]) + " beyond the table";
      return nullptr;
    }
    const size_t exponent = by_index ? exponents_[path[depth]] : path[depth];
    // The last item starting at the exponent: empty blocks before it start there too.
    auto it = std::upper_bound(chain->begin(), chain->end(), exponent,
                               [](size_t e, const ChainItem& a) { return e < a.start; });
    if (it == chain->begin() || std::prev(it)->start != exponent) {
      *why = "no item at exponent " + std::to_string(exponent) +
             (by_index ? " (index " + std::to_string(path[depth]) + ")" : std::string()) + " at depth " +
             std::to_string(depth);
      return nullptr;
    }
    item = &*std::prev(it);
    if (depth + 1 < path.size()) {
      // Every entry but the last must name a block to descend into.
      if (!item->block) {
        *why = "item at depth " + std::to_string(depth) + " is a term, not a block";
        return nullptr;
      }
      chain = item->inner.get();
    }
  }
  return item;
}

}  // namespace ornix::chain_terms
