/*
 * Evaluates the circuit's chain once at a random row through TermTreeContext, then turns its
 * persistent node lists into vectors and resolves paths against them. The context records the
 * start exponent of every item in every nested chain into one table. find maps each path index
 * through that table and binary-searches the chain at that depth.
 */
#include "circuit-rv32im/constraints/tests/chain_terms/term_tree.h"

#include <algorithm>

#include "circuit-rv32im/constraints/rv32im_circuit.h"

namespace ornix::circuit::rv32im_v2::chain_terms {

std::shared_ptr<const ChainList> TermTreeContext::to_list(const Mix& m) {
  auto out = std::make_shared<ChainList>();
  // Nodes link from the newest back, so items arrive last first. The reverse below leaves the
  // vector ascending by start, which find's lower_bound relies on.
  for (const Node* n = m.last.get(); n != nullptr; n = n->prev.get()) {
    out->push_back(n->item);
    if (n->item.block) out->back().inner = to_list(n->inner);
  }
  std::reverse(out->begin(), out->end());
  return out;
}

TermTree::TermTree(uint64_t seed) : row_(seed) {
  TermTreeContext c(row_);
  const TermTreeContext::Mix top = Rv32imCircuit{}.chain(c);
  exponents_ = c.exponent_table();
  root_ = TermTreeContext::to_list(top);
}

// An empty path returns null without writing why. why must be non-null whenever the path can fail.
const ChainItem* TermTree::find(const std::vector<size_t>& path, std::string* why) const {
  const ChainList* chain = root_.get();
  const ChainItem* item = nullptr;
  for (size_t depth = 0; depth < path.size(); ++depth) {
    if (path[depth] >= exponents_.size()) {
      *why = "mixing-power index " + std::to_string(path[depth]) + " beyond the table";
      return nullptr;
    }
    const size_t exponent = exponents_[path[depth]];
    auto it = std::lower_bound(chain->begin(), chain->end(), exponent,
                               [](const ChainItem& a, size_t e) { return a.start < e; });
    if (it == chain->end() || it->start != exponent) {
      *why = "no item at exponent " + std::to_string(exponent) + " (index " + std::to_string(path[depth]) +
             ") at depth " + std::to_string(depth);
      return nullptr;
    }
    item = &*it;
    if (depth + 1 < path.size()) {
      if (!item->block) {
        *why = "item at depth " + std::to_string(depth) + " is a term, not a block";
        return nullptr;
      }
      chain = item->inner.get();
    }
  }
  return item;
}

}  // namespace ornix::circuit::rv32im_v2::chain_terms
