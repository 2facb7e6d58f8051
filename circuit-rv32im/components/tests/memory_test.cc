// Memory accesses in witness mode (the cells of both argument entries and the order check,
// the result, the exact failures) and their terms, with the address column shared as the
// Top layout shares it.
#include <gtest/gtest.h>

#include "circuit-rv32im/components/memory.h"
#include "circuit-rv32im/components/tests/component_rig.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

// Marks an entry no access wrote. Expected entry lists use it to show where a failing access
// stopped.
constexpr uint32_t U = cpu::UNSET_CELL;
// The address every access below uses. MemoryTermsTest checks that it lands in the shared address
// column.
constexpr uint32_t kAddr = 0x4400;
// The bracketed 2 is the Fp(2) cycle that each Access passes. Its read transactions sit at memory
// cycle 4 (2 * 2) and its writes at 5.
const std::string kFail = "[2]: eqz failure at: ";
// Failure sites of MemoryRead's low-half and high-half checks that the word read equals the
// previous word.
const std::string kIsReadLow =
    "loc(callsite( IsRead ( qalgen/circuit/rv32im/v2/dsl/mem.qal :79:22) at  MemoryRead ( "
    "qalgen/circuit/rv32im/v2/dsl/mem.qal :90:10)))";
const std::string kIsReadHigh =
    "loc(callsite( IsRead ( qalgen/circuit/rv32im/v2/dsl/mem.qal :80:23) at  MemoryRead ( "
    "qalgen/circuit/rv32im/v2/dsl/mem.qal :90:10)))";

// The field negation of v as a u32. Every access writes neg(1) at its first entry.
uint32_t neg(uint32_t v) { return (Fp() - Fp(v)).as_u32(); }

using Access = std::function<std::array<uint32_t, 4>(WitnessMode&, Layout)>;

// Orders an access result as data low, data high, diffLow, diffHigh, so a case compares one array.
std::array<uint32_t, 4> flat(const GetDataStruct<Fp>& g) {
  return {g.data.low.as_u32(), g.data.high.as_u32(), g.diffLow.as_u32(), g.diffHigh.as_u32()};
}
Access read() {
  return [](WitnessMode& x, Layout l) { return flat(exec_MemoryRead(x, Fp(2), Fp(kAddr), l)); };
}
Access page_in() {
  return [](WitnessMode& x, Layout l) { return flat(exec_MemoryPageIn(x, Fp(2), Fp(kAddr), l)); };
}
Access update() {
  return [](WitnessMode& x, Layout l) { return flat(exec_MemoryUpdate(x, Fp(2), Fp(kAddr), l)); };
}
// Splits word into low and high 16-bit halves for the write. MemoryWrite's result is not checked,
// so the lambda returns zeros.
Access write(uint32_t word) {
  return [word](WitnessMode& x, Layout l) {
    exec_MemoryWrite(x, Fp(2), Fp(kAddr), {Fp(word & 0xFFFF), Fp(word >> 16)}, l);
    return std::array<uint32_t, 4>{};
  };
}
// Returns the current halves, then the previous halves, matching the order of the nondeterministic
// write case's result.
Access nondet_write() {
  return [](WitnessMode& x, Layout l) {
    const auto io = exec_NondetMemoryWrite(x, Fp(2), Fp(kAddr), l);
    return std::array<uint32_t, 4>{io.cur.dataLow.as_u32(), io.cur.dataHigh.as_u32(), io.prev.dataLow.as_u32(),
                                   io.prev.dataHigh.as_u32()};
  };
}

// Each case queues one transaction and runs one access at cycle 2. The first 12 entries are
// compared whether or not the access fails. In the update case, old word 0x00040001 becomes
// 0x00050000, giving diffLow 0 - 1 = neg(1) and diffHigh 5 - 4 = 1.
TEST(MemoryAccessTest, EntriesResultsAndFailures) {
  struct Case {
    const char* name;
    cpu::MemoryTransaction txn;  // addr, memory cycle, word, prev cycle, prev word
    Access access;
    std::vector<uint32_t> entries;  // 0..11
    std::array<uint32_t, 4> result;
    std::string failure;
  };
  const Case cases[] = {
      {"read", {kAddr, 4, 0xDEADBEEF, 1, 0xDEADBEEF}, read(),
       {neg(1), kAddr, 1, 0xBEEF, 0xDEAD, 1, kAddr, 4, 0xBEEF, 0xDEAD, 1, 2}, {0xBEEF, 0xDEAD, 0, 1}, ""},
      {"read changed low half", {kAddr, 4, 0xDEADBEEE, 1, 0xDEADBEEF}, read(),
       {neg(1), kAddr, 1, 0xBEEF, 0xDEAD, 1, kAddr, 4, 0xBEEE, 0xDEAD, U, U}, {}, kFail + kIsReadLow},
      {"read changed high half", {kAddr, 4, 0xDEAFBEEF, 1, 0xDEADBEEF}, read(),
       {neg(1), kAddr, 1, 0xBEEF, 0xDEAD, 1, kAddr, 4, 0xBEEF, 0xDEAF, U, U}, {}, kFail + kIsReadHigh},
      {"read of another address", {kAddr + 1, 4, 0, 1, 0}, read(), std::vector<uint32_t>(12, U), {},
       "memory peek not in preflight"},
      {"read of another cycle", {kAddr, 6, 0, 1, 0}, read(), std::vector<uint32_t>(12, U), {}, "txn cycle mismatch"},
      {"page-in gives the distance", {kAddr, 4, 0x10002, 0, 0x10002}, page_in(),
       {neg(1), kAddr, 0, 2, 1, 1, kAddr, 4, 2, 1, U, U}, {2, 1, 0, 4}, ""},
      {"update gives the old word and the differences", {kAddr, 4, 0x00050000, 3, 0x00040001}, update(),
       {neg(1), kAddr, 3, 1, 4, 1, kAddr, 4, 0, 5, 1, 0}, {1, 4, neg(1), 1}, ""},
      // The read of this cycle at 4 retires before the write at 5: order distance 0.
      {"write after a read of the cycle", {kAddr, 5, 0x12345678, 4, 7}, write(0x12345678),
       {neg(1), kAddr, 4, 7, 0, 1, kAddr, 5, 0x5678, 0x1234, 1, 0}, {}, ""},
      {"write of another low half", {kAddr, 5, 0x12345678, 4, 7}, write(0x12345679),
       {neg(1), kAddr, 4, 7, 0, 1, kAddr, 5, 0x5678, 0x1234, 1, 0}, {},
       kFail + "MemoryWrite(qalgen/circuit/rv32im/v2/dsl/mem.qal:99)"},
      {"write of another high half", {kAddr, 5, 0x12345678, 4, 7}, write(0x12355678),
       {neg(1), kAddr, 4, 7, 0, 1, kAddr, 5, 0x5678, 0x1234, 1, 0}, {},
       kFail + "MemoryWrite(qalgen/circuit/rv32im/v2/dsl/mem.qal:100)"},
      {"nondeterministic write", {kAddr, 5, 0x00020003, 0, 0x00040005}, nondet_write(),
       {neg(1), kAddr, 0, 5, 4, 1, kAddr, 5, 3, 2, 1, 4}, {3, 2, 5, 4}, ""},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.set_txns({c.txn});
    std::array<uint32_t, 4> got{};
    // got is assigned only when the witness returns. On failure it stays zero and is not compared.
    EXPECT_EQ(failure_of([&] { got = rig.witness([&](WitnessMode& x) { return c.access(x, rig.layout()); }); }),
              c.failure)
        << c.name;
    // Entries left at U after a failure show how far the access got. An address or cycle mismatch
    // writes none of the 12.
    EXPECT_EQ(rig.entries(12), c.entries) << c.name;
    if (c.failure.empty()) { EXPECT_EQ(got, c.result) << c.name; }
  }
}

// The selector picks one access; only the page-in arm writes its zero count at entry 22.
TEST(MemoryGetTest, SelectorPicksTheAccess) {
  struct Case {
    std::array<uint32_t, 3> selector;
    size_t first_entry;
    std::array<uint32_t, 4> result;
  };
  // Each selector position picks one access, with entries starting at 0, 12 or 24. Selector {0, 1,
  // 1} gives the same entries and result as {0, 1, 0}. The page-in's last value is 3 = 4 - 1, the
  // memory cycle minus the previous cycle.
  const Case cases[] = {{{1, 0, 0}, 0, {0xBEEF, 0xDEAD, 0, 1}},
                        {{0, 1, 0}, 12, {0xBEEF, 0xDEAD, 0, 3}},
                        {{0, 0, 1}, 24, {0xBEEF, 0xDEAD, 0, 0}},
                        {{0, 1, 1}, 12, {0xBEEF, 0xDEAD, 0, 3}}};
  for (const Case& c : cases) {
    Rig rig;
    rig.set_txns({{kAddr, 4, 0xDEADBEEF, 1, 0xDEADBEEF}});
    const auto got = rig.witness([&](WitnessMode& x) {
      return flat(exec_MemoryGet(x, Fp(2), Fp(kAddr), {Fp(c.selector[0]), Fp(c.selector[1]), Fp(c.selector[2])},
                                 rig.layout()));
    });
    EXPECT_EQ(got, c.result) << c.first_entry;
    const std::vector<uint32_t> all = rig.entries(36);
    for (size_t k = 0; k < 36; ++k) {
      // The page-in arm spans 10 entries (12 to 21) plus its zero count at 22. The other two arms
      // span 12 each.
      const bool mine = k >= c.first_entry && k < c.first_entry + (c.first_entry == 12 ? 10 : 12);
      EXPECT_EQ(all[k] != U, mine || (c.first_entry == 12 && k == 22)) << c.first_entry << " entry " << k;
    }
    if (c.first_entry == 12) { EXPECT_EQ(all[22], 0u); }
  }
}

TEST(MemoryWordTest, RegisterAsWordAddressAndWordAsValue) {
  struct Case {
    uint32_t word;
    uint32_t reg_result, word_result;
  };
  // A register read yields low * 4^-1 + high * 16384 in the field. For 0x00024000 that is 0x4000 /
  // 4 + 2 * 16384 = 0x9000. A word read yields low + 65536 * high. Both are computed through Fp so
  // that 6 and 0xFFFFFFFF follow the field arithmetic.
  const Case cases[] = {{0, 0, 0},
                        {0x00024000, 0x9000, 0x24000},
                        {6, (Fp(6) * Fp(inverse_of(4))).as_u32(), 6},
                        {0xFFFFFFFF, (Fp(0xFFFF) * Fp(inverse_of(4)) + Fp(0xFFFF) * Fp(16384)).as_u32(),
                         (Fp(0xFFFF) + Fp(65536) * Fp(0xFFFF)).as_u32()}};
  for (const Case& c : cases) {
    // Separate rigs, because the register read looks for kMachineRegBase + 5 and the word read
    // looks for kAddr.
    Rig reg, word;
    reg.set_txns({{kMachineRegBase + 5, 4, c.word, 0, c.word}});
    word.set_txns({{kAddr, 4, c.word, 0, c.word}});
    EXPECT_EQ(reg.witness([&](WitnessMode& x) { return exec_MemoryReadReg(x, Fp(2), Fp(5), reg.layout()); }),
              Fp(c.reg_result))
        << c.word;
    EXPECT_EQ(word.witness([&](WitnessMode& x) { return exec_MemoryReadWord(x, Fp(2), Fp(kAddr), word.layout()); }),
              Fp(c.word_result))
        << c.word;
  }
}

// With both entries of an access on one address column, the address check is a constant-0
// term and the witness writes the column once.
TEST(MemoryTermsTest, CountsAndTheSharedAddressTerm) {
  // Aliases entry s + 6 to s + 1 for each access starting at entry s. These are the two address
  // entries, which in the witness cases both hold kAddr.
  const auto shared = [](std::initializer_list<size_t> starts) {
    std::map<size_t, size_t> a;
    for (size_t s : starts) a[s + 6] = s + 1;
    return a;
  };
  struct Case {
    const char* name;
    std::map<size_t, size_t> aliases;
    std::function<void(ConstraintMode<TermListingContext<2>>&, Layout)> body;
    std::string shape;
  };
  // The fourth term is 0 when the address entries are aliased and b when they are apart, as the
  // MemoryIO pair shows. MemoryGet's shape joins its three accesses' shapes in selector order.
  const Case cases[] = {
      {"MemoryIO", shared({0}), [](auto& x, Layout l) { exec_MemoryIO(x, input(x, 0), input(x, 1), l); }, "bbb0b"},
      {"MemoryIO apart", {}, [](auto& x, Layout l) { exec_MemoryIO(x, input(x, 0), input(x, 1), l); }, "bbbbb"},
      {"MemoryRead", shared({0}), [](auto& x, Layout l) { exec_MemoryRead(x, input(x, 0), input(x, 1), l); },
       "bbb0bbbbb"},
      {"MemoryPageIn", shared({0}), [](auto& x, Layout l) { exec_MemoryPageIn(x, input(x, 0), input(x, 1), l); },
       "bbb0bbb"},
      {"MemoryUpdate", shared({0}), [](auto& x, Layout l) { exec_MemoryUpdate(x, input(x, 0), input(x, 1), l); },
       "bbb0bbb"},
      {"MemoryWrite", shared({0}),
       [](auto& x, Layout l) { exec_MemoryWrite(x, input(x, 0), input(x, 1), input_word(x, 2), l); }, "bbb0bbbbb"},
      {"NondetMemoryWrite", shared({0}),
       [](auto& x, Layout l) { exec_NondetMemoryWrite(x, input(x, 0), input(x, 1), l); }, "bbb0bbb"},
      {"MemoryGet", shared({0, 12, 24}),
       [](auto& x, Layout l) {
         exec_MemoryGet(x, input(x, 0), input(x, 1), {input(x, 2), input(x, 3), input(x, 4)}, l);
       },
       "bbb0bbbbb" "bbb0bbbb" "bbb0bbb"},
  };
  for (const Case& c : cases) {
    Rig rig(64, 1, c.aliases);
    EXPECT_EQ(term_shape([&](auto& x) { c.body(x, rig.layout()); }), c.shape) << c.name;
  }
  // In the witness, the access writes the shared column once, yet entry 6 still reads kAddr
  // through the alias.
  Rig rig(64, 1, shared({0}));
  rig.set_txns({{kAddr, 4, 9, 1, 9}});
  rig.witness([&](WitnessMode& x) { return exec_MemoryRead(x, Fp(2), Fp(kAddr), rig.layout()); });
  EXPECT_EQ(rig.entry(6), Fp(kAddr));
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
