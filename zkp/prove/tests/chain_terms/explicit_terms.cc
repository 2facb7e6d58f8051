/*
 * Checks hand-written cases against three random evaluations of the chain. Each case's path is
 * looked up in every tree, and its expression is compared at that tree's row. Failures use
 * non-fatal gtest reports, so one bad case doesn't stop the rest. Scratch slots go into a
 * process-wide table; reading a slot evaluates every transcription and checks that they agree.
 */
#include "zkp/prove/tests/chain_terms/explicit_terms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ornix::chain_terms {
namespace {

// Three rows of independent random cells: an expression that differs from the chain's term
// agrees at a random row with probability about 1/p.
const std::vector<std::unique_ptr<TermTree>>& trees() {
  // The trees are built on first use from three fixed seeds, so every run checks the same rows.
  static const auto* t = [] {
    auto* v = new std::vector<std::unique_ptr<TermTree>>();
    for (uint64_t seed : {0x5eed0001ull, 0x5eed0002ull, 0x5eed0003ull}) v->push_back(std::make_unique<TermTree>(seed));
    return v;
  }();
  return *t;
}

std::string path_text(const std::vector<size_t>& path) {
  std::string s = "[";
  // For example, {3,0,12} prints as "[3, 0, 12]".
  for (size_t i = 0; i < path.size(); ++i) s += (i ? ", " : "") + std::to_string(path[i]);
  return s + "]";
}

template <typename Case, typename Check>
void for_each_item(const std::vector<Case>& cases, Check check) {
  for (const auto& tree : trees()) {
    // The cells read this tree's row, so each case is evaluated at every tree's row.
    const Cells cells(tree->row());
    for (const auto& c : cases) {
      std::string why;
      // When a path names nothing, find fills why, which becomes the failure message.
      const ChainItem* item = tree->find(c.path, &why);
      if (item == nullptr) {
        ADD_FAILURE() << c.where << " " << path_text(c.path) << ": " << why;
        continue;
      }
      check(c, *item, cells);
    }
  }
}

}  // namespace

SlotTable& SlotTable::instance() {
  // A function-local static is built on first call, so registrars in other files' static
  // initializers can add slots without depending on initialization order.
  static SlotTable t;
  return t;
}

// Repeated transcriptions of a slot are kept in the order they were registered.
void SlotTable::add(size_t slot, BaseExpr e, const char* where) { slots_[slot].emplace_back(std::move(e), where); }

const std::vector<std::pair<BaseExpr, const char*>>* SlotTable::find(size_t slot) const {
  auto it = slots_.find(slot);
  return it == slots_.end() ? nullptr : &it->second;
}

Fp Cells::t(size_t slot) const {
  const auto* all = SlotTable::instance().find(slot);
  // An untranscribed slot is reported and read as Fp().
  if (all == nullptr) {
    ADD_FAILURE() << "fp_temps[" << slot << "] is read but not transcribed";
    return Fp();
  }
  // The first transcription's value is returned, and every one, the first included, is compared
  // with it.
  const Fp v = all->front().first(*this);
  for (const auto& [e, where] : *all) {
    EXPECT_EQ(e(*this), v) << "fp_temps[" << slot << "] transcribed differently in " << where << " and "
                           << all->front().second;
  }
  return v;
}

void expect_terms(const std::vector<TermCase>& terms) {
  for_each_item(terms, [](const TermCase& c, const ChainItem& item, const Cells& cells) {
    // Only a base-field term can take a base expression, and only its lane 0 is compared.
    if (item.block || item.ext) {
      ADD_FAILURE() << c.where << " " << path_text(c.path) << ": not a base-field term";
      return;
    }
    EXPECT_EQ(item.value[0], c.expr(cells)) << c.where << " " << path_text(c.path);
  });
}

void expect_ext_terms(const std::vector<ExtTermCase>& terms) {
  for_each_item(terms, [](const ExtTermCase& c, const ChainItem& item, const Cells& cells) {
    if (item.block) {
      ADD_FAILURE() << c.where << " " << path_text(c.path) << ": a block, not a term";
      return;
    }
    // A base-field term equals an extension term whose upper lanes are zero.
    EXPECT_EQ(item.value, c.expr(cells)) << c.where << " " << path_text(c.path);
  });
}

void expect_blocks(const std::vector<BlockCase>& blocks) {
  for_each_item(blocks, [](const BlockCase& c, const ChainItem& item, const Cells& cells) {
    if (!item.block) {
      ADD_FAILURE() << c.where << " " << path_text(c.path) << ": a term, not a block";
      return;
    }
    EXPECT_EQ(item.selector, c.selector(cells)) << c.where << " " << path_text(c.path);
  });
}

void expect_sizes(const std::vector<SizeCase>& blocks) {
  for_each_item(blocks, [](const SizeCase& c, const ChainItem& item, const Cells&) {
    if (!item.block) {
      ADD_FAILURE() << c.where << " " << path_text(c.path) << ": a term, not a block";
      return;
    }
    // The block's size counts the constraints in its inner chain.
    EXPECT_EQ(chain_size(*item.inner), c.constraints) << c.where << " " << path_text(c.path);
  });
}

void expect_same(const std::vector<SameCase>& pairs) {
  for (const auto& tree : trees()) {
    for (const auto& c : pairs) {
      std::string why;
      const ChainItem* a = tree->find(c.path, &why);
      // b is looked up only when a was found, so why holds the reason from whichever lookup
      // failed.
      const ChainItem* b = a == nullptr ? nullptr : tree->find(c.same_as, &why);
      if (b == nullptr) {
        ADD_FAILURE() << c.where << " " << path_text(c.path) << " / " << path_text(c.same_as) << ": " << why;
        continue;
      }
      EXPECT_TRUE(same_item(*a, *b)) << c.where << " " << path_text(c.path) << " differs from "
                                     << path_text(c.same_as);
    }
  }
}

}  // namespace ornix::chain_terms
