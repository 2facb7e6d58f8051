// The Control0 block's first items, its root-and-nonce load and resume minors, and the start of
// the user-ecall minor.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "circuit-rv32im/constraints/tests/chain_terms/shorthands.h"

namespace ornix::chain_terms::rv32im {
namespace {

constexpr size_t kControl0 = 419, kLoadRoot = 2, kResume = 132, kUserEcall = 268;
constexpr size_t kMachineOnly = 58, kUserToo = 74;  // inside the root load, under 1 - data[0] and data[0]
constexpr size_t kResumeMachine = 5, kResumeUser = 41;  // inside the resume, under data[181] and 1 - data[181]

Fp d(const Cells& c, size_t col) { return c.data(col); }

const SlotRegistrar kSlots("Control0 root and resume", {
    {149, [](const Cells& c) { return Fp(2) * d(c, 0); }},
    {80, [](const Cells& c) { return Fp(1) + Fp(2) * d(c, 0); }},
    {208, [](const Cells& c) { return Fp(1) - d(c, 181); }},
    {338, [](const Cells& c) { return d(c, 29) + Fp(1); }},
    {339, [](const Cells& c) { return d(c, 34) - Fp(1); }},
    {340, [](const Cells& c) { return d(c, 35) - c.t(149); }},
    {374, [](const Cells& c) { return d(c, 30) - Fp(0x3FFFC084); }},
    {376, [](const Cells& c) { return d(c, 39) - Fp(0x3FFFC085); }},
});

// The sixteen state-word columns that the root load and the resume compare with globals.
constexpr size_t kRootColumns[16] = {36, 37, 45, 46, 54, 55, 63, 64, 72, 73, 81, 82, 90, 91, 99, 100};
// The eight address columns of the eight memory records.
constexpr size_t kAddressColumns[8] = {30, 39, 48, 57, 66, 75, 84, 93};

// Terms the description gives in order but without positions: each must be some later term of
// the block than the one before it, with the sign as given or negated where only the equality
// is stated.
struct InOrder {
  std::string what;
  BaseExpr expr;
};

void expect_in_order(const std::vector<size_t>& block, const std::vector<InOrder>& terms, bool either_sign) {
  for (uint64_t seed : {0x5eed0101ull, 0x5eed0102ull}) {
    const TermTree tree(seed);
    const Cells cells(tree.row());
    std::string why;
    const ChainItem* item = tree.find(block, &why);
    ASSERT_TRUE(item != nullptr && item->block) << why;
    const ChainList& chain = *item->inner;
    size_t next = 0;
    for (const InOrder& t : terms) {
      const Fp v = t.expr(cells);
      while (next < chain.size() &&
             (chain[next].block || chain[next].ext ||
              !(chain[next].value[0] == v || (either_sign && chain[next].value[0] == -v))))
        ++next;
      ASSERT_LT(next, chain.size()) << t.what << " is not among the later terms of the block";
      ++next;
    }
  }
}

TEST(ChainTermsControl0RootResume, Selectors) {
  expect_blocks({
      {"Control0", {kControl0}, [](const Cells& c) { return d(c, 8); }},
      {"load root and nonce", {kControl0, kLoadRoot}, [](const Cells& c) { return d(c, 21); }},
      {"resume", {kControl0, kResume}, [](const Cells& c) { return d(c, 22); }},
      {"user ecall", {kControl0, kUserEcall}, [](const Cells& c) { return d(c, 23); }},
      {"root in machine mode", {kControl0, kLoadRoot, kMachineOnly}, [](const Cells& c) { return Fp(1) - d(c, 0); }},
      {"root in user mode", {kControl0, kLoadRoot, kUserToo}, [](const Cells& c) { return d(c, 0); }},
      {"resume of machine", {kControl0, kResume, kResumeMachine}, [](const Cells& c) { return d(c, 181); }},
      {"resume of user", {kControl0, kResume, kResumeUser}, [](const Cells& c) { return c.t(208); }},
  });
}

TEST(ChainTermsControl0RootResume, Terms) {
  std::vector<TermCase> t = {
      {"cycle table entry", {kControl0, 0}, [](const Cells& c) { return d(c, 189) - c.t(149); }},
      {"cycle table entry", {kControl0, 1}, [](const Cells& c) { return d(c, 191) - c.t(80); }},
  };
  for (size_t k = 0; k < 16; ++k) {
    const size_t col = kRootColumns[k];
    t.push_back({"root word, machine", {kControl0, kLoadRoot, kMachineOnly, k},
                 [col, k](const Cells& c) { return d(c, col) - c.global(33 + k); }});
    t.push_back({"root word, user", {kControl0, kLoadRoot, kUserToo, k},
                 [col, k](const Cells& c) { return d(c, col) - c.global(54 + k); }});
  }
  for (size_t k = 0; k < 40; ++k)
    t.push_back({"unused odd column", {kControl0, kLoadRoot, 90 + k},
                 [k](const Cells& c) { return d(c, 101 + 2 * k); }});
  const std::vector<BaseExpr> resume_machine = {
      [](const Cells& c) { return c.t(338); },
      [](const Cells& c) { return c.t(339); },
      [](const Cells& c) { return c.t(340); },
      [](const Cells&) { return Fp(); },
  };
  for (size_t k = 0; k < resume_machine.size(); ++k)
    t.push_back({"resume of machine", {kControl0, kResume, kResumeMachine, k}, resume_machine[k]});
  expect_terms(t);
}

TEST(ChainTermsControl0RootResume, AddressesAndGlobalsInOrder) {
  // The root load: the eight records' addresses, plus 8 * data[0], are 0x44000000 + k.
  std::vector<InOrder> root;
  for (uint32_t k = 0; k < 8; ++k)
    root.push_back({"root address " + std::to_string(k), [k](const Cells& c) {
                      return d(c, kAddressColumns[k]) + Fp(8) * d(c, 0) - Fp(0x44000000 + k);
                    }});
  expect_in_order({kControl0, kLoadRoot}, root, true);
  // The resume of a user program: the eight addresses are 0x3FFFC098 to 0x3FFFC09F, and the
  // sixteen state-word columns equal globals 0 to 15.
  std::vector<InOrder> user, user_globals;
  for (uint32_t k = 0; k < 8; ++k)
    user.push_back({"resume address " + std::to_string(k),
                    [k](const Cells& c) { return d(c, kAddressColumns[k]) - Fp(0x3FFFC098 + k); }});
  for (size_t k = 0; k < 16; ++k)
    user_globals.push_back({"resume word " + std::to_string(k),
                            [k](const Cells& c) { return d(c, kRootColumns[k]) - c.global(k); }});
  expect_in_order({kControl0, kResume, kResumeUser}, user, true);
  expect_in_order({kControl0, kResume, kResumeUser}, user_globals, false);
  // The resume of machine code reads two words, at 0x3FFFC084 and 0x3FFFC085.
  expect_in_order({kControl0, kResume, kResumeMachine},
                  {{"resume address 0", [](const Cells& c) { return c.t(374); }},
                   {"resume address 1", [](const Cells& c) { return c.t(376); }}},
                  true);
  // The user ecall's first terms: data[39] is 0x3FFFC400 and data[48] is 0x3FFFC080.
  expect_in_order({kControl0, kUserEcall},
                  {{"ecall address 0", [](const Cells& c) { return d(c, 39) - Fp(0x3FFFC400); }},
                   {"ecall address 1", [](const Cells& c) { return d(c, 48) - Fp(0x3FFFC080); }}},
                  true);
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
