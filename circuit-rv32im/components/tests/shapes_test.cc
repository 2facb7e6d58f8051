// Every component spans exactly the entries its declaration gives: in constraint mode each
// register reads its own cell, so the highest entry read is the component's last.
#include <gtest/gtest.h>

#include <map>

#include "circuit-rv32im/components/tests/accel_cases.h"
#include "circuit-rv32im/components/tests/component_cases.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

constexpr uint16_t kStride = 4;  // an extension register's entry names four columns

// Entries of each case's component (for instructions, the decoder's 16 plus the component's).
const std::map<std::string, size_t> kEntries = {
    {"Reg", 1},           {"ExtReg", 1},          {"DigestReg", 16},        {"LookupArgU16", 2},
    {"MemoryArgEntry", 5}, {"NondetU8Reg", 2},    {"U8Reg", 2},             {"U16Reg", 2},
    {"NondetU8RegArray", 32}, {"SplitU24", 4},    {"IsCycle", 2},           {"CheckTxnOrder", 2},
    {"DoCycleTable", 4},  {"NondetBitReg", 1},    {"BitReg", 1},            {"NondetTwitReg", 1},
    {"FakeTwitReg", 2},   {"HighNibbleBits", 3},  {"NondetBits5", 5},       {"NondetBitsU16", 16},
    {"IsZero 0", 2},      {"IsZero 5", 2},        {"OneHot<3>", 3},         {"OneHot<7>", 7},
    {"EqualU32", 5},      {"NormalizeU32", 6},    {"LessThanU32", 6},       {"GetSignU32", 3},
    {"TopBit", 3},        {"SignedLessThanU32", 17}, {"AddrDecompose", 7},  {"AddrDecomposeBits", 8},
    {"DynPo2", 10},       {"ExpandU32", 11},      {"SplitTotal", 6},        {"MultiplyAccumulate", 47},
    {"BigIntState", 22},  {"Decoder", 16},        {"OpSLT", 16 + 17},       {"OpBNE", 16 + 5},
    {"OpBLTU", 16 + 6},   {"OpMULHSU", 16 + 47},  {"OpSLL", 16 + 10 + 47},  {"OpLB", 16 + 7},
    {"OpLH", 16 + 3},     {"OpSB", 16 + 8},       {"BigIntSplitWord", 8},   {"DecomposeLow2", 10},
    {"PoseidonSBox", 2},  {"Poseidon24Step", 48}, {"Poseidon1NextState", 36 + 42},
    {"PoseidonPagingState5", 36}, {"ShaState", 103}, {"FieldToWord", 11}, {"BigIntAddr", 10},
    {"ZeroCount", 1},     {"MemoryIO", 10},       {"MemoryRead", 12},       {"MemoryPageIn", 10},
    {"MemoryUpdate", 12}, {"MemoryWrite", 12},    {"NondetMemoryWrite", 12}, {"MemoryGet read", 36},
    {"MemoryGet page-in", 36}, {"MemoryGet update", 36}, {"MemoryReadReg", 12}, {"MemoryReadWord", 12},
    {"InstInput", 8},     {"DecodeInst", 35},     {"ReadReg", 13},          {"ReadSourceRegs same", 80},
    {"ReadSourceRegs apart", 80}, {"MiscInput", 115}, {"MemLoadInput", 74},  {"MemStoreInput", 141},
    {"MemoryWriteWord", 12}, {"WriteRd rd", 15},  {"WriteRd scratch", 15},  {"NormalizeAndWriteRd", 27},
};

TEST(ComponentShapeTest, EachComponentSpansItsDeclaredEntries) {
  Rig rig(256, kStride);
  std::set<std::string> seen;
  for_each_component_case([&](std::string name, std::vector<uint32_t>, std::set<size_t>, auto body,
                              std::vector<cpu::MemoryTransaction> = {}) {
    seen.insert(name);
    size_t span = 0;
    Listing listing([&](size_t, size_t, size_t col, size_t) {
      if (col >= kLayoutBase) span = std::max(span, (col - kLayoutBase) / kStride + 1);
      return Fp();
    });
    ListingMode x(listing);
    body(x, rig.layout());
    const auto it = kEntries.find(name);
    ASSERT_NE(it, kEntries.end()) << name;
    EXPECT_EQ(span, it->second) << name;
  });
  for (const auto& [name, entries] : kEntries) EXPECT_TRUE(seen.count(name)) << name << " has no case";
}

TEST(ComponentShapeTest, EachAcceleratorCycleSpansItsLayout) {
  for_each_accel_case([&](const AccelCase& c, auto body) {
    Rig rig(c.entries, kStride);
    size_t span = 0;
    Listing listing([&](size_t, size_t, size_t col, size_t) {
      if (col >= kLayoutBase) span = std::max(span, (col - kLayoutBase) / kStride + 1);
      return Fp();
    });
    ListingMode x(listing);
    body(x, rig.layout());
    EXPECT_EQ(span, c.entries) << c.name;
  });
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
