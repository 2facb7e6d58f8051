// Lookup, memory and cycle arguments in witness mode, and their terms.
#include <gtest/gtest.h>

#include "circuit-rv32im/components/arguments.h"
#include "circuit-rv32im/components/tests/component_rig.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

// U marks a cell that was never written.
constexpr uint32_t U = cpu::UNSET_CELL;

// Each lookup register writes a count of 1 and then the value, and adds one use to its table. A
// byte accepts up to 255 and a half-word up to 65535; one past either limit fails.
TEST(LookupRegisterTest, WritesCountAndValueAndCountsTheUse) {
  struct Case {
    const char* name;
    uint32_t value;
    bool half_word;
    std::string failure;
  };
  const Case cases[] = {
      {"byte 255", 255, false, ""},
      {"byte 256", 256, false, "u8/16 table error"},
      {"half-word 65535", 65535, true, ""},
      {"half-word 65536", 65536, true, "u8/16 table error"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.set(kInputBase, Fp(c.value));
    const std::string failure = failure_of([&] {
      rig.witness([&](auto& x) {
        return c.half_word ? exec_U16Reg(x, input(x, 0), rig.layout()) : exec_U8Reg(x, input(x, 0), rig.layout());
      });
    });
    EXPECT_EQ(failure, c.failure) << c.name;
    if (c.failure.empty()) {
      EXPECT_EQ(rig.entries(2), (std::vector<uint32_t>{1, c.value})) << c.name;
      // The table counts are atomics, so they are read with load.
      const uint32_t used = c.half_word ? rig.tables().u16_counts[c.value].load() : rig.tables().u8_counts[c.value].load();
      EXPECT_EQ(used, 1u) << c.name;
    }
  }
}

TEST(SplitU24Test, HalfWordAndByte) {
  Rig rig;
  rig.set(kInputBase, Fp(0x123456));
  rig.witness([&](auto& x) { exec_SplitU24(x, input(x, 0), rig.layout()); });
  // 0x123456 splits into the half-word 0x3456 and the byte 0x12, each preceded by its count of 1.
  EXPECT_EQ(rig.entries(4), (std::vector<uint32_t>{1, 0x3456, 1, 0x12}));
  Rig wide;
  wide.set(kInputBase, Fp(0x1000000));
  // 0x1000000 needs 25 bits, so the byte half is out of range and the lookup fails.
  EXPECT_EQ(failure_of([&] { wide.witness([&](auto& x) { exec_SplitU24(x, input(x, 0), wide.layout()); }); }),
            "u8/16 table error");
}

TEST(CycleArgumentTest, TableRowCarriesMinusTheUses) {
  struct Case {
    uint32_t uses0, uses1;
  };
  for (const Case& c : {Case{0, 0}, Case{3, 1}}) {
    Rig rig;
    // The preflight of cycle 5 is reset before its two use counts are set.
    rig.preflight(5) = {};
    rig.preflight(5).cycle_table_counts[0] = c.uses0;
    rig.preflight(5).cycle_table_counts[1] = c.uses1;
    rig.set(kInputBase, Fp(5));
    rig.witness([&](auto& x) { exec_DoCycleTable(x, input(x, 0), rig.layout()); });
    // At cycle 5 the table row writes the values 10 and 11, i.e. 2*5 and 2*5 + 1, each after its
    // negated use count. (-Fp(n)).as_u32() is p - n for nonzero n and 0 for n = 0.
    EXPECT_EQ(rig.entries(4), (std::vector<uint32_t>{(-Fp(c.uses0)).as_u32(), 10, (-Fp(c.uses1)).as_u32(), 11}));
  }
}

// A transaction whose previous access has the same cycle asks the table for p - 1, which no
// table row provides.
TEST(CycleArgumentTest, TransactionOrderEntry) {
  struct Case {
    uint32_t prev, now, entry;
  };
  // The entry asked of the table is now - prev - 1: cycles 4 and 9 give 9 - 4 - 1 = 4, and equal
  // cycles give -1, i.e. p - 1.
  for (const Case& c : {Case{4, 9, 4}, Case{9, 9, Fp::kP - 1}}) {
    Rig rig;
    rig.witness([&](auto& x) {
      // The retiring record has count -1, made as 0 - 1 in the field.
      const MemoryArgRecord<Fp> retiring{Fp(0) - Fp(1), Fp(100), Fp(c.prev), Fp(), Fp()};
      const MemoryArgRecord<Fp> fresh{Fp(1), Fp(100), Fp(c.now), Fp(), Fp()};
      exec_CheckTxnOrder(x, retiring, fresh, rig.layout());
      return 0;
    });
    // Only the first two cells are written; the third is left unset.
    EXPECT_EQ(rig.entries(3), (std::vector<uint32_t>{1, c.entry, U}));
  }
}

TEST(MemoryArgTest, FiveCellsInOrderAndNoTerm) {
  Rig rig;
  rig.witness([&](auto& x) {
    return exec_MemoryArgEntry(x, Fp(1), Fp(0x4400), Fp(17), ValU32Struct<Fp>{Fp(0xBEEF), Fp(0xDEAD)}, rig.layout());
  });
  // The cells come in the order count, address, cycle, low half, high half.
  EXPECT_EQ(rig.entries(5), (std::vector<uint32_t>{1, 0x4400, 17, 0xBEEF, 0xDEAD}));
  // The memory argument entry adds no term of its own, so its shape is empty.
  EXPECT_EQ(term_shape([&](auto& x) {
              exec_MemoryArgEntry(x, Fp(), Fp(), Fp(), ValU32Struct<Fp>{}, rig.layout());
            }),
            "");
}

// Term counts by position.
TEST(ArgumentTermsTest, CountsInOrder) {
  Rig rig;
  auto l = rig.layout();
  EXPECT_EQ(term_shape([&](auto& x) { exec_NondetU8Reg(x, Fp(), l); }), "b");
  EXPECT_EQ(term_shape([&](auto& x) { exec_U16Reg(x, input(x, 0), l); }), "bb");
  EXPECT_EQ(term_shape([&](auto& x) { exec_SplitU24(x, input(x, 0), l); }), "bbb");
  EXPECT_EQ(term_shape([&](auto& x) { exec_IsCycle(x, input(x, 0), l); }), "bb");
  EXPECT_EQ(term_shape([&](auto& x) { exec_DoCycleTable(x, input(x, 0), l); }), "bb");
  // The byte array gives one term per element, 16 in all.
  EXPECT_EQ(term_shape([&](auto& x) { exec_NondetU8RegArray(x, {}, l); }), std::string(16, 'b'));
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
