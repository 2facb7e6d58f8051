// The minor arms of the load (Mem0) and store (Mem1) blocks: their selectors, the opcode term
// the legal minors begin with, and the illegal minors' shared five-term body.
#include <gtest/gtest.h>

#include <vector>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "circuit-rv32im/constraints/tests/chain_terms/shorthands.h"

namespace ornix::chain_terms::rv32im {
namespace {

constexpr size_t kMem0 = 417, kMem1 = 418;

struct Minor {
  size_t block, index, selector;
};
// LB, LH, LW, LBU, LHU and the three illegal loads; SB, SH, SW and the five illegal stores.
const std::vector<Minor> kLoads = {{kMem0, 76, 21}, {kMem0, 85, 22}, {kMem0, 94, 23}, {kMem0, 102, 24}, {kMem0, 109, 25}};
const std::vector<Minor> kIllegalLoads = {{kMem0, 116, 26}, {kMem0, 121, 27}, {kMem0, 126, 28}};
const std::vector<Minor> kStores = {{kMem1, 105, 21}, {kMem1, 113, 22}, {kMem1, 120, 23}};
const std::vector<Minor> kIllegalStores = {{kMem1, 128, 24}, {kMem1, 133, 25}, {kMem1, 138, 26}, {kMem1, 143, 27},
                                    {kMem1, 148, 28}};

const SlotRegistrar kSlots("Mem minors", {{283, [](const Cells& c) { return Fp(1) - c.data(97); }}});

TEST(ChainTermsMemMinors, Selectors) {
  std::vector<BlockCase> blocks = {
      {"store: one register", {kMem1, 41}, [](const Cells& c) { return c.data(97); }},
      {"store: two registers", {kMem1, 55}, [](const Cells& c) { return c.t(283); }},
  };
  for (const auto* group : {&kLoads, &kStores})
    for (const Minor& m : *group)
      blocks.push_back({"legal minor", {m.block, m.index}, [s = m.selector](const Cells& c) { return c.data(s); }});
  for (const Minor& m : kIllegalLoads)
    blocks.push_back({"illegal load", {m.block, m.index}, [s = m.selector](const Cells& c) { return c.data(s); }});
  for (const Minor& m : kIllegalStores)
    blocks.push_back({"illegal store", {m.block, m.index}, [s = m.selector](const Cells& c) { return c.data(s); }});
  expect_blocks(blocks);
}

TEST(ChainTermsMemMinors, Terms) {
  std::vector<TermCase> t = {
      {"Mem0 constant 0", {kMem0, 139}, [](const Cells&) { return Fp(); }},
      {"Mem1 constant 0", {kMem1, 99}, [](const Cells&) { return Fp(); }},
      {"Mem1 constant 0", {kMem1, 156}, [](const Cells&) { return Fp(); }},
  };
  for (const Minor& m : kLoads)
    t.push_back({"load opcode", {m.block, m.index, 0}, [](const Cells& c) { return c.data(56) - Fp(3); }});
  for (const Minor& m : kStores)
    t.push_back({"store opcode", {m.block, m.index, 0}, [](const Cells& c) { return c.data(56) - Fp(35); }});
  // -1 (no row satisfies it), then the four lookup counts required to be zero.
  const std::vector<BaseExpr> illegal = {
      [](const Cells&) { return neg(1); },
      [](const Cells& c) { return c.data(29); },
      [](const Cells& c) { return c.data(31); },
      [](const Cells& c) { return c.data(33); },
      [](const Cells& c) { return c.data(35); },
  };
  for (const auto* group : {&kIllegalLoads, &kIllegalStores})
    for (const Minor& m : *group)
      for (size_t j = 0; j < illegal.size(); ++j) t.push_back({"illegal minor", {m.block, m.index, j}, illegal[j]});
  expect_terms(t);
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
