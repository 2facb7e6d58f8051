// The arms step through the generated layout table by fixed entry offsets; each offset must
// name the member the arm takes it for.
#include <gtest/gtest.h>

#include <string>

#include "circuit-rv32im/components/top_step.h"
#include "circuit-rv32im/layout/debug_map.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

// Gives an arm's first layout entry, an offset within that arm, and the path prefix that the entry
// at first + offset must carry.
struct Member {
  uint32_t arm_first;
  size_t offset;
  const char* path;  // the entry's component path starts with it
};

TEST(ArmEntriesTest, EachOffsetNamesItsMember) {
  using namespace cpu;
  // Mem1's illegal7 has no offset constant of its own, so it is reached as illegal3 plus four
  // minor-entry strides.
  const std::vector<Member> members = {
      {kMisc0LayoutFirst, misc_arm_detail::kWriteBack, "Misc0/write back/result"},
      {kMisc0LayoutFirst, misc_arm_detail::kCycleTable, "Misc0/cycle table"},
      {kMisc0LayoutFirst, misc_arm_detail::kInput, "Misc0/input/DecodeInst"},
      {kMisc0LayoutFirst, misc0_detail::kADD, "Misc0/minor/ADD"},
      {kMisc0LayoutFirst, misc0_detail::kSUB, "Misc0/minor/SUB"},
      {kMisc0LayoutFirst, misc0_detail::kXOR, "Misc0/minor/XOR"},
      {kMisc0LayoutFirst, misc0_detail::kOR, "Misc0/minor/OR"},
      {kMisc0LayoutFirst, misc0_detail::kAND, "Misc0/minor/AND"},
      {kMisc0LayoutFirst, misc0_detail::kSLT, "Misc0/minor/SLT"},
      {kMisc0LayoutFirst, misc0_detail::kSLTU, "Misc0/minor/SLTU"},
      {kMisc0LayoutFirst, misc0_detail::kADDI, "Misc0/minor/ADDI"},
      {kMisc1LayoutFirst, misc1_detail::kXORI, "Misc1/minor/XORI"},
      {kMisc1LayoutFirst, misc1_detail::kORI, "Misc1/minor/ORI"},
      {kMisc1LayoutFirst, misc1_detail::kANDI, "Misc1/minor/ANDI"},
      {kMisc1LayoutFirst, misc1_detail::kSLTI, "Misc1/minor/SLTI"},
      {kMisc1LayoutFirst, misc1_detail::kSLTIU, "Misc1/minor/SLTIU"},
      {kMisc1LayoutFirst, misc1_detail::kBEQ, "Misc1/minor/BEQ"},
      {kMisc1LayoutFirst, misc1_detail::kBNE, "Misc1/minor/BNE"},
      {kMisc1LayoutFirst, misc1_detail::kBLT, "Misc1/minor/BLT"},
      {kMisc2LayoutFirst, misc2_detail::kBGE, "Misc2/minor/BGE"},
      {kMisc2LayoutFirst, misc2_detail::kBLTU, "Misc2/minor/BLTU"},
      {kMisc2LayoutFirst, misc2_detail::kBGEU, "Misc2/minor/BGEU"},
      {kMisc2LayoutFirst, misc2_detail::kJAL, "Misc2/minor/JAL"},
      {kMisc2LayoutFirst, misc2_detail::kJALR, "Misc2/minor/JALR"},
      {kMisc2LayoutFirst, misc2_detail::kLUI, "Misc2/minor/LUI"},
      {kMisc2LayoutFirst, misc2_detail::kAUIPC, "Misc2/minor/AUIPC"},
      {kMisc2LayoutFirst, misc2_detail::kECALL, "Misc2/minor/ECALL"},
      {kMul0LayoutFirst, mul0_detail::kCycleTable, "Mul0/cycle table"},
      {kMul0LayoutFirst, mul0_detail::kInput, "Mul0/input"},
      {kMul0LayoutFirst, mul0_detail::kSLL, "Mul0/minor/SLL"},
      {kMul0LayoutFirst, mul0_detail::kSLLI, "Mul0/minor/SLLI"},
      {kMul0LayoutFirst, mul0_detail::kMUL, "Mul0/minor/MUL"},
      {kMul0LayoutFirst, mul0_detail::kMULH, "Mul0/minor/MULH"},
      {kMul0LayoutFirst, mul0_detail::kMULHSU, "Mul0/minor/MULHSU"},
      {kMul0LayoutFirst, mul0_detail::kMULHU, "Mul0/minor/MULHU"},
      {kMul0LayoutFirst, mul0_detail::kIllegal6, "Mul0/minor/illegal6"},
      {kMul0LayoutFirst, mul0_detail::kIllegal7, "Mul0/minor/illegal7"},
      {kMul0LayoutFirst, mul0_detail::kWriteRd, "Mul0/write rd"},
      {kMul0LayoutFirst, mul0_detail::kNextPc, "Mul0/next pc"},
      {kDiv0LayoutFirst, div0_detail::kCycleTable, "Div0/cycle table"},
      {kDiv0LayoutFirst, div0_detail::kInput, "Div0/input"},
      {kDiv0LayoutFirst, div0_detail::kSRL, "Div0/minor/SRL"},
      {kDiv0LayoutFirst, div0_detail::kSRA, "Div0/minor/SRA"},
      {kDiv0LayoutFirst, div0_detail::kSRLI, "Div0/minor/SRLI"},
      {kDiv0LayoutFirst, div0_detail::kSRAI, "Div0/minor/SRAI"},
      {kDiv0LayoutFirst, div0_detail::kDIV, "Div0/minor/DIV"},
      {kDiv0LayoutFirst, div0_detail::kDIVU, "Div0/minor/DIVU"},
      {kDiv0LayoutFirst, div0_detail::kREM, "Div0/minor/REM"},
      {kDiv0LayoutFirst, div0_detail::kREMU, "Div0/minor/REMU"},
      {kDiv0LayoutFirst, div0_detail::kWriteRd, "Div0/write rd"},
      {kDiv0LayoutFirst, div0_detail::kNextPc, "Div0/next pc"},
      {kMem0LayoutFirst, mem0_detail::kCycleTable, "Mem0/cycle table"},
      {kMem0LayoutFirst, mem0_detail::kInput, "Mem0/load input"},
      {kMem0LayoutFirst, mem0_detail::kLB, "Mem0/minor/LB"},
      {kMem0LayoutFirst, mem0_detail::kLH, "Mem0/minor/LH"},
      {kMem0LayoutFirst, mem0_detail::kLW, "Mem0/minor/LW"},
      {kMem0LayoutFirst, mem0_detail::kLBU, "Mem0/minor/LBU"},
      {kMem0LayoutFirst, mem0_detail::kLHU, "Mem0/minor/LHU"},
      {kMem0LayoutFirst, mem0_detail::kIllegal5, "Mem0/minor/illegal5"},
      {kMem0LayoutFirst, mem0_detail::kIllegal6, "Mem0/minor/illegal6"},
      {kMem0LayoutFirst, mem0_detail::kIllegal7, "Mem0/minor/illegal7"},
      {kMem0LayoutFirst, mem0_detail::kWriteRd, "Mem0/write rd"},
      {kMem0LayoutFirst, mem0_detail::kNextPc, "Mem0/next pc"},
      {kMem1LayoutFirst, mem1_detail::kCycleTable, "Mem1/cycle table"},
      {kMem1LayoutFirst, mem1_detail::kInput, "Mem1/store input"},
      {kMem1LayoutFirst, mem1_detail::kSB, "Mem1/minor/SB"},
      {kMem1LayoutFirst, mem1_detail::kSH, "Mem1/minor/SH"},
      {kMem1LayoutFirst, mem1_detail::kSW, "Mem1/minor/SW"},
      {kMem1LayoutFirst, mem1_detail::kIllegal3, "Mem1/minor/illegal3"},
      {kMem1LayoutFirst, mem1_detail::kIllegal3 + 4 * mem1_detail::kMinorEntries, "Mem1/minor/illegal7"},
      {kMem1LayoutFirst, mem1_detail::kMemoryWrite, "Mem1/memory write"},
      {kMem1LayoutFirst, mem1_detail::kNextPc, "Mem1/next pc"},
      {kControl0LayoutFirst, control0_detail::kCycleTable, "Control0/cycle table"},
  };
  // The eight Control0 sub-step names, in the same index order as control0_detail::kSubSteps.
  const char* const kSubSteps[8] = {"LoadRootAndNonce", "Resume", "UserECALL", "MRET",
                                    "Suspend",          "StoreRoot", "Table", "Done"};
  std::vector<Member> all = members;
  // The names are all built before any c_str is taken and are never changed afterwards, so the
  // pointers stored in all stay valid through the check loop.
  std::vector<std::string> names;
  names.reserve(16);
  for (size_t m = 0; m < 8; ++m) {
    // There are two names per sub-step: the component at index 2m and the zero fill at 2m + 1.
    names.push_back("Control0/minor/" + std::string(kSubSteps[m]) + "/component");
    names.push_back("Control0/minor/" + std::string(kSubSteps[m]) + "/zero fill");
  }
  for (size_t m = 0; m < 8; ++m) {
    const auto& s = control0_detail::kSubSteps[m];
    all.push_back({kControl0LayoutFirst, s.first, names[2 * m].c_str()});
    // A zero-fill entry is checked only when the sub-step has a nonzero mem or lookup count. It
    // sits fill entries after the sub-step's first.
    if (s.mem + s.lookup) all.push_back({kControl0LayoutFirst, s.first + s.fill, names[2 * m + 1].c_str()});
  }
  for (const Member& m : all) {
    // The absolute entry is the arm's first entry plus the member's offset.
    const std::string_view path = top_layout_entry_path(m.arm_first + static_cast<uint32_t>(m.offset));
    // Only the prefix is compared. If the path is shorter than the expected name, substr returns
    // the whole path, and the comparison fails.
    EXPECT_EQ(path.substr(0, std::string_view(m.path).size()), m.path) << "entry " << m.arm_first + m.offset;
  }
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
