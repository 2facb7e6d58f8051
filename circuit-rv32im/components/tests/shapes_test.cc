// Every component spans exactly the entries its declaration gives: in constraint mode each
// register reads its own cell, so the highest entry read is the component's last.
#include <gtest/gtest.h>

#include <map>

#include "circuit-rv32im/components/tests/accel_cases.h"
#include "circuit-rv32im/components/tests/component_cases.h"
#include "circuit-rv32im/layout/component_shapes.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

// The rig is built with this stride, and each column read is divided by it to find its entry:
// column kLayoutBase + 9 falls in entry 9 / 4 = 2, which makes the span 3.
constexpr uint16_t kStride = 4;  // an extension register's entry names four columns

namespace shapes = cpu::shapes;

// Entries of each case's component (for instructions, the decoder's 16 plus the component's),
// from the one table of component sizes that the layout descriptions use too.
const std::map<std::string, size_t> kEntries = {
    {"Reg", shapes::kReg},
    {"ExtReg", shapes::kExtReg},
    {"DigestReg", shapes::kDigestReg},
    {"LookupArgU16", shapes::kLookupArg},
    {"LookupArgU8", shapes::kLookupArg},
    {"CycleArgEntry", shapes::kCycleArgEntry},
    {"NondetU16Reg", shapes::kU16Reg},
    {"MemoryArgEntry", shapes::kMemoryArgEntry},
    {"NondetU8Reg", shapes::kU8Reg},
    {"U8Reg", shapes::kU8Reg},
    {"U16Reg", shapes::kU16Reg},
    {"NondetU8RegArray", shapes::kU8RegArray16},
    {"SplitU24", shapes::kSplitU24},
    {"IsCycle", shapes::kIsCycle},
    {"CheckTxnOrder", shapes::kCheckTxnOrder},
    {"DoCycleTable", shapes::kDoCycleTable},
    {"NondetBitReg", shapes::kReg},
    {"BitReg", shapes::kReg},
    {"NondetTwitReg", shapes::kReg},
    {"FakeTwitReg", shapes::kFakeTwitBits},
    {"FakeTwitBits", shapes::kFakeTwitBits},
    {"HighNibbleBits", shapes::kHighNibbleBits},
    {"NondetBits5", shapes::kNondetBits5},
    {"NondetBitsU16", shapes::kNondetBitsU16},
    {"IsZero 0", shapes::kIsZero},
    {"IsZero 5", shapes::kIsZero},
    {"OneHot<3>", shapes::kOneHot(3)},
    {"OneHot<7>", shapes::kOneHot(7)},
    {"EqualU32", shapes::kEqualU32},
    {"NormalizeU32", shapes::kNormalizeU32},
    {"LessThanU32", shapes::kLessThanU32},
    {"GetSignU32", shapes::kGetSignU32},
    {"TopBit", shapes::kTopBit},
    {"SignedLessThanU32", shapes::kSignedLessThanU32},
    {"AddrDecompose", shapes::kAddrDecompose},
    {"AddrDecomposeBits", shapes::kAddrDecomposeBits},
    {"DynPo2", shapes::kDynPo2},
    {"ExpandU32", shapes::kExpandU32},
    {"SplitTotal", shapes::kSplitTotal},
    {"MultiplyAccumulate", shapes::kMultiplyAccumulate},
    {"MultiplyU32", shapes::kMultiplyAccumulate},
    {"BigIntState", shapes::kBigIntState},
    {"Decoder", shapes::kDecoder},
    {"OpSLT", shapes::kDecoder + shapes::kSignedLessThanU32},
    {"OpBNE", shapes::kDecoder + shapes::kEqualU32},
    {"OpBLTU", shapes::kDecoder + shapes::kLessThanU32},
    {"OpMULHSU", shapes::kDecoder + shapes::kMultiplyAccumulate},
    {"OpSLL", shapes::kDecoder + shapes::kDynPo2 + shapes::kMultiplyAccumulate},
    {"OpLB", shapes::kDecoder + shapes::kOpLB},
    {"OpLH", shapes::kDecoder + shapes::kOpLH},
    {"OpSB", shapes::kDecoder + shapes::kOpSB},
    {"BigIntSplitWord", shapes::kBigIntSplitWord},
    {"DecomposeLow2", shapes::kDecomposeLow2},
    {"PoseidonSBox", shapes::kPoseidonSBox},
    {"Poseidon24Step", shapes::kPoseidon24Step},
    {"Poseidon1NextState", shapes::kPoseidon1NextState},
    {"PoseidonInternalRound", shapes::kPoseidonSBox},
    {"PoseidonInternalRounds", shapes::kPoseidon1NextState - shapes::kPoseidonState},
    {"PoseidonFullRoundBody", shapes::kPoseidonFullRoundBody},
    {"PoseidonEntryState", shapes::kPoseidonState},
    {"PoseidonPagingState1", shapes::kPoseidonState},
    {"PoseidonPagingState2", shapes::kPoseidonState},
    {"PoseidonPagingState3", shapes::kPoseidonState},
    {"PoseidonPagingState4", shapes::kPoseidonState},
    {"PoseidonPagingState5", shapes::kPoseidonState},
    {"PoseidonPagingState6", shapes::kPoseidonState},
    {"ShaState", shapes::kShaState},
    {"FieldToWord", shapes::kFieldToWord},
    {"BigIntAddr", shapes::kBigIntAddr},
    {"ZeroCount", shapes::kZeroCount},
    {"MemoryIO", shapes::kMemoryIO},
    {"MemoryRead", shapes::kMemoryRead},
    {"MemoryPageIn", shapes::kMemoryPageIn},
    {"MemoryUpdate", shapes::kMemoryUpdate},
    {"MemoryWrite", shapes::kMemoryRead},
    {"NondetMemoryWrite", shapes::kMemoryRead},
    {"MemoryGet read", shapes::kMemoryGet},
    {"MemoryGet page-in", shapes::kMemoryGet},
    {"MemoryGet update", shapes::kMemoryGet},
    {"MemoryReadReg", shapes::kMemoryUpdate},
    {"MemoryReadWord", shapes::kMemoryUpdate},
    {"InstInput", shapes::kInstInput},
    {"DecodeInst", shapes::kDecodeInst},
    {"ReadReg", shapes::kReadReg},
    {"ReadSourceRegs same", shapes::kReadSourceRegs},
    {"ReadSourceRegs apart", shapes::kReadSourceRegs},
    {"MiscInput", shapes::kInstructionInput},
    {"MemLoadInput", shapes::kMemLoadInput},
    {"MemStoreInput", shapes::kMemStoreInput},
    {"MemoryWriteWord", shapes::kMemoryUpdate},
    {"WriteRd rd", shapes::kWriteRd},
    {"WriteRd scratch", shapes::kWriteRd},
    {"NormalizeAndWriteRd", shapes::kNormalizeAndWriteRd},
    {"BitwiseAndU16", shapes::kBitwiseAndU16},
    {"BitwiseXor", shapes::kBitwise},
    {"OpANDI", shapes::kDecoder + shapes::kBitwise},
    {"DoDiv signed", shapes::kDoDiv},
    {"DoDiv unsigned", shapes::kDoDiv},
    {"OpSRAI", shapes::kDecoder + shapes::kDynPo2 + shapes::kTopBit + shapes::kDoDiv},
};

// Runs every component case in listing mode against a listing that answers every read with zero.
// It notes the highest entry any read touches, then compares that span with the table. A case
// whose body reads fewer entries, or reads past its declared ones, fails here.
TEST(ComponentShapeTest, EachComponentSpansItsDeclaredEntries) {
  // 256 entries leave room for the largest component in the table, so no case reads past the rig's
  // layout.
  Rig rig(256, kStride);
  // Names of the cases actually run, so that the final loop can report table rows that no case
  // exercises.
  std::set<std::string> seen;
  // Only the name and the body matter for shape. The inputs, the set of sizes and the optional
  // transactions that each case also supplies are ignored.
  for_each_component_case([&](std::string name, std::vector<uint32_t>, std::set<size_t>, auto body,
                              std::vector<cpu::MemoryTransaction> = {}) {
    seen.insert(name);
    size_t span = 0;
    // Columns below kLayoutBase are input cells, not layout entries, so they never widen the span.
    // Span is one past the highest entry index: a read of column kLayoutBase + 20 gives entry 5
    // and span 6.
    Listing listing([&](size_t, size_t, size_t col, size_t) {
      if (col >= kLayoutBase) span = std::max(span, (col - kLayoutBase) / kStride + 1);
      return Fp();
    });
    // Listing mode performs the reads through the listing callback above, which is how the span
    // gets filled in while the body runs.
    ListingMode x(listing);
    body(x, rig.layout());
    const auto it = kEntries.find(name);
    // The ASSERT returns from the case lambda only. A case name missing from kEntries fails and
    // skips its own span check, while the remaining cases still run.
    ASSERT_NE(it, kEntries.end()) << name;
    EXPECT_EQ(span, it->second) << name;
  });
  // The reverse direction: each table row must have been reached by some case, or its declared
  // size would go untested.
  for (const auto& [name, entries] : kEntries) EXPECT_TRUE(seen.count(name)) << name << " has no case";
}

// Each accelerator case gets a rig sized exactly to its entry count. Equality then requires the
// cycle body to read its last layout entry, and nothing beyond it.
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
