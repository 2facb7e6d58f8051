// One property over every component: the cells that witness mode writes make every term of
// constraint mode zero (each times the selectors of its blocks), and a change of any written
// cell that a term constrains makes some term nonzero. Cells that no term of the component
// constrains (argument cells, cells its callers check) are listed per case.
#include <gtest/gtest.h>

#include <set>

#include "circuit-rv32im/components/tests/accel_cases.h"
#include "circuit-rv32im/components/tests/component_cases.h"
#include "circuit-rv32im/components/tests/component_rig.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

struct Case {
  std::string name;
  std::vector<uint32_t> inputs;       // canonical values of the input cells 0, 1, ...
  std::set<size_t> unchecked;  // entries no term of the component constrains
  std::function<void(WitnessMode&, Layout)> witness;
  std::function<void(ListingMode&, Layout)> constraint;
  std::vector<cpu::MemoryTransaction> txns;  // of the row's cycle
  size_t entries = 192;
  std::map<size_t, size_t> aliases = {};  // entries that share another entry's columns
  std::map<uint16_t, uint32_t> globals = {};
  bool bigint_bytes = false;
};

template <class Body>
Case make_case(std::string name, std::vector<uint32_t> inputs, std::set<size_t> unchecked, Body body,
               std::vector<cpu::MemoryTransaction> txns) {
  return {std::move(name), std::move(inputs), std::move(unchecked),
          [body](WitnessMode& x, Layout l) { body(x, l); }, [body](ListingMode& x, Layout l) { body(x, l); },
          std::move(txns)};
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for_each_component_case([&](std::string name, std::vector<uint32_t> inputs, std::set<size_t> free, auto body,
                              std::vector<cpu::MemoryTransaction> txns = {}) {
    cases.push_back(make_case(std::move(name), std::move(inputs), std::move(free), body, std::move(txns)));
  });
  for_each_accel_case([&](const AccelCase& a, auto body) {
    Case c = make_case(a.name, {}, a.unchecked, body, a.txns);
    c.entries = a.entries;
    c.aliases = a.aliases;
    c.globals = a.globals;
    c.bigint_bytes = a.bigint_bytes;
    cases.push_back(std::move(c));
  });
  return cases;
}

constexpr uint16_t kStride = 4;  // room for the four columns of an extension register

bool all_zero(const std::vector<Listing::Term>& terms) {
  for (const auto& t : terms)
    if (!(t.gated[0] == FpExt())) return false;
  return true;
}

TEST(ComponentConsistencyTest, WitnessCellsSatisfyTheTermsAndChangesBreakThem) {
  const std::vector<Case> cases = all_cases();
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.entries, kStride, c.aliases);
    rig.set_txns(c.txns);
    for (const auto& [col, v] : c.globals) rig.set_global(col, Fp(v));
    if (c.bigint_bytes) {
      std::array<uint8_t, 16> bytes;
      for (uint8_t i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
      rig.set_bigint_bytes(bytes);
    }
    for (size_t k = 0; k < c.inputs.size(); ++k) rig.set(static_cast<uint16_t>(kInputBase + k), Fp(c.inputs[k]));
    ASSERT_EQ(failure_of([&] { rig.witness([&](WitnessMode& x) { c.witness(x, rig.layout()); }); }), "");
    const auto body = [&](ListingMode& x) { c.constraint(x, rig.layout()); };
    const auto terms = rig.terms(body);
    EXPECT_TRUE(all_zero(terms));
    size_t written = 0;
    for (uint16_t col = kLayoutBase; col < rig.columns(); ++col) {
      if (!rig.is_set(col)) continue;
      ++written;
      const size_t entry = (col - kLayoutBase) / kStride;
      if (c.unchecked.count(entry)) continue;
      EXPECT_FALSE(all_zero(rig.terms(body, col, rig.cell(col) + Fp(7))))
          << "entry " << entry << " lane " << (col - kLayoutBase) % kStride;
    }
    EXPECT_GT(written, 0u);
  }
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
