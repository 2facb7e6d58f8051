// Micro-op rows: three slots, each a decoding constraint and twelve micro-op blocks in opcode
// order, the slot's constraints at the exponents of slot 0 plus 121 per slot.
#include <gtest/gtest.h>

#include "circuit-recursion/tests/chain_terms/row_terms.h"

namespace ornix::chain_terms::rec {
namespace {

// The slot's chain has 1 decoding term plus block sizes 15+7+7+7+10+9+11+15+13+8+7+11 = 120,
// giving 121. Each block's first exponent is the sum of the sizes before it.
constexpr size_t kSlotStride = 121;

// The columns of slot s.
struct Slot {
  // Each slot owns four code columns from 8+4s, fifteen data columns from 5+15s (a, a's lanes, b,
  // b's lanes, w, w's lanes) and twelve from 90+12s. For slot 1, a is d(20) and sel(0) is d(102).
  size_t s;
  X op() const { return code(8 + 4 * s); }
  X x0() const { return code(9 + 4 * s); }
  X x1() const { return code(10 + 4 * s); }
  X x2() const { return code(11 + 4 * s); }
  // Consecutive slots write consecutive addresses starting at code(0).
  X c() const { return code(0) + X(static_cast<int>(s)); }  // the output address
  X a() const { return d(5 + 15 * s); }
  X a(size_t k) const { return d(6 + 15 * s + k); }
  X b() const { return d(10 + 15 * s); }
  X b(size_t k) const { return d(11 + 15 * s + k); }
  X w() const { return d(15 + 15 * s); }
  X w(size_t k) const { return d(16 + 15 * s + k); }
  X sel(size_t k) const { return d(90 + 12 * s + k); }
  X aux() const { return d(101 + 12 * s); }
  // The aux that MIX_RNG continues: slot 2's of the row before for slot 0, else the slot before's.
  X q() const { return s == 0 ? d(125, 1) : d(101 + 12 * (s - 1)); }
  Lanes A() const { return {a(0), a(1), a(2), a(3)}; }
  Lanes B() const { return {b(0), b(1), b(2), b(3)}; }
  Lanes W() const { return {w(0), w(1), w(2), w(3)}; }
};

struct MicroOp {
  const char* name;
  size_t first;  // slot 0's exponent of the block
  size_t constraints;
  // condition is the expression that gates the block; terms gives its constraints in exponent
  // order.
  X (*condition)(const Slot&);
  std::vector<X> (*terms)(const Slot&);
};

// Ten terms that require a, b and all eight of their lanes to be zero.
std::vector<X> zero_inputs(const Slot& s) {
  return {s.a(), s.a(0), s.a(1), s.a(2), s.a(3), s.b(), s.b(0), s.b(1), s.b(2), s.b(3)};
}
std::vector<X> then(std::vector<X> v, const std::vector<X>& more) {
  v.insert(v.end(), more.begin(), more.end());
  return v;
}

// SUB's chain, which EQ's opens with.
std::vector<X> difference(const Slot& s) {
  // a and b are read from x0 and x1, w goes to the output address, and each lane of w is a − b.
  return {s.a() - s.x0(),
          s.b() - s.x1(),
          s.w() - s.c(),
          s.w(0) - (s.a(0) - s.b(0)),
          s.w(1) - (s.a(1) - s.b(1)),
          s.w(2) - (s.a(2) - s.b(2)),
          s.w(3) - (s.a(3) - s.b(3))};
}

const MicroOp kMicroOps[] = {
    {"CONST", 1, 15, [](const Slot& s) { return s.sel(0); },
     [](const Slot& s) {
       // Lanes 0..2 of the output take x0, x1 and x2, and lane 3 must be zero.
       return then(zero_inputs(s), {s.w() - s.c(), s.w(0) - s.x0(), s.w(1) - s.x1(), s.w(2) - s.x2(), s.w(3)});
     }},
    {"ADD", 16, 7, [](const Slot& s) { return s.sel(1); },
     [](const Slot& s) -> std::vector<X> {
       return {s.a() - s.x0(),
               s.b() - s.x1(),
               s.w() - s.c(),
               s.w(0) - (s.a(0) + s.b(0)),
               s.w(1) - (s.a(1) + s.b(1)),
               s.w(2) - (s.a(2) + s.b(2)),
               s.w(3) - (s.a(3) + s.b(3))};
     }},
    {"SUB", 23, 7, [](const Slot& s) { return s.sel(2); }, difference},
    {"MUL", 30, 7, [](const Slot& s) { return s.sel(3); },
     [](const Slot& s) -> std::vector<X> {
       const Lanes p = ext_product(s.A(), s.B());
       return {s.a() - s.x0(), s.b() - s.x1(), s.w() - s.c(), s.w(0) - p[0], s.w(1) - p[1], s.w(2) - p[2],
               s.w(3) - p[3]};
     }},
    {"INV", 37, 10, [](const Slot& s) { return s.sel(4) * s.x1(); },
     [](const Slot& s) -> std::vector<X> {
       const Lanes p = ext_product(s.A(), s.W());
       return {s.a() - s.x0(), s.b(), s.b(0), s.b(1), s.b(2), s.b(3), 1 - p[0], 0 - p[1], 0 - p[2], 0 - p[3]};
     }},
    {"IS_ZERO", 47, 9, [](const Slot& s) { return s.sel(4) * (1 - s.x1()); },
     [](const Slot& s) -> std::vector<X> {
       // w(0) is a bit. If a(0) ≠ 0, a(0)·w(0) = 0 forces w(0) = 0 and aux becomes a(0)'s inverse;
       // if a(0) = 0, the second term forces w(0) = 1.
       return {s.a() - s.x0(), s.b(),  s.b(0), s.b(1), s.b(2), s.b(3), s.w(0) * (1 - s.w(0)),
               s.aux() * s.a(0) - (1 - s.w(0)), s.a(0) * s.w(0)};
     }},
    {"EQ", 56, 11, [](const Slot& s) { return s.sel(5); },
     [](const Slot& s) { return then(difference(s), {0 - s.w(0), 0 - s.w(1), 0 - s.w(2), 0 - s.w(3)}); }},
    {"READ_IOP_HEADER", 67, 15, [](const Slot& s) { return s.sel(6); },
     [](const Slot& s) { return then(zero_inputs(s), {s.w() - s.c(), s.w(0), s.w(1), s.w(2), s.w(3)}); }},
    {"READ_IOP_BODY", 82, 13, [](const Slot& s) { return s.sel(7); },
     [](const Slot& s) { return then(zero_inputs(s), {s.x0() * s.w(1), s.x1() * s.w(2), s.x1() * s.w(3)}); }},
    {"MIX_RNG", 95, 8, [](const Slot& s) { return s.sel(8); },
     [](const Slot& s) -> std::vector<X> {
       // v = x2·q·2^64 + a1·2^48 + a0·2^32 + b1·2^16 + b0 in the field. With x2 = 0, the previous
       // aux drops out.
       const X v = ((((s.x2() * s.q()) * 65536 + s.a(1)) * 65536 + s.a(0)) * 65536 + s.b(1)) * 65536 + s.b(0);
       return {s.a() - s.x0(), s.b() - s.x1(), s.aux() - v, s.w() - s.c(), s.w(0) - v, s.w(1), s.w(2), s.w(3)};
     }},
    {"SELECT", 103, 7, [](const Slot& s) { return s.sel(9); },
     [](const Slot& s) -> std::vector<X> {
       // b's address is x1 when x2 = 0, and x1 + a(0) when x2 = 1. The output copies b's lanes.
       return {s.a() - s.x0(),         s.b() - (s.x1() + s.x2() * s.a(0)), s.w() - s.c(),
               s.w(0) - s.b(0),        s.w(1) - s.b(1),                   s.w(2) - s.b(2),
               s.w(3) - s.b(3)};
     }},
    {"EXTRACT", 110, 11, [](const Slot& s) { return s.sel(10); },
     [](const Slot& s) -> std::vector<X> {
       // (x1, x2) is a two-bit lane index with x1 high. For example, x1 = 1 and x2 = 0 select
       // a(2).
       const X lane = s.x1() * s.x2() * s.a(3) + s.x1() * (1 - s.x2()) * s.a(2) + (1 - s.x1()) * s.x2() * s.a(1) +
                      (1 - s.x1()) * (1 - s.x2()) * s.a(0);
       return {s.a() - s.x0(), s.b(), s.b(0), s.b(1), s.b(2), s.b(3), s.w() - s.c(), s.w(0) - lane, s.w(1),
               s.w(2), s.w(3)};
     }},
};

// sel(0) has weight 0, so CONST decodes as op 0. INV and IS_ZERO share op 4 through sel(4), and
// sel(k) decodes as k for k = 5..10.
X decoding(const Slot& s) {
  X sum = s.sel(1);
  for (size_t k = 2; k <= 10; ++k) sum = sum + X(static_cast<int>(k)) * s.sel(k);
  return sum - s.op();
}

TEST(RecursionChainMicroOps, DecodingAndEveryMicroOpsConstraints) {
  std::vector<TermCase> terms;
  for (size_t k = 0; k < 3; ++k) {
    const Slot s{k};
    // The decoding term takes item 0 of the slot's run, which is why CONST starts at 1.
    terms.push_back({"decoding", {kMicroBlock, kSlotStride * k}, decoding(s)});
    for (const MicroOp& op : kMicroOps) {
      const std::vector<X> ts = op.terms(s);
      // Keeps each table size equal to its term count, so the exponents of later blocks stay
      // right.
      ASSERT_EQ(ts.size(), op.constraints) << op.name;
      ChainTerms chain(terms, op.name, {kMicroBlock, op.first + kSlotStride * k});
      for (const X& t : ts) chain.add(t);
    }
  }
  expect_terms(terms);
}

TEST(RecursionChainMicroOps, ConditionsAndSizes) {
  std::vector<BlockCase> blocks;
  std::vector<SizeCase> sizes;
  for (size_t k = 0; k < 3; ++k) {
    const Slot s{k};
    for (const MicroOp& op : kMicroOps) {
      blocks.push_back({op.name, {kMicroBlock, op.first + kSlotStride * k}, op.condition(s)});
      sizes.push_back({op.name, {kMicroBlock, op.first + kSlotStride * k}, op.constraints});
    }
  }
  expect_blocks(blocks);
  expect_sizes(sizes);
}

}  // namespace
}  // namespace ornix::chain_terms::rec
