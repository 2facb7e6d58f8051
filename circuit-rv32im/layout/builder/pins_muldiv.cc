// Pins of the multiply and divide arms: member ranges and columns, minor extents, zero fill,
// the argument tables of their accumulation (with entries) and the chain's column names.
#include "circuit-rv32im/layout/builder/pins.h"

namespace ornix::rv32im::layout {

namespace {

// A minor's first entry and entry count within its arm, plus the leading pair columns it
// zero-fills.
struct Minor {
  const char* name;
  uint32_t first;
  uint32_t count;
  std::vector<uint16_t> zero_fill;
};

// Fixed entries per arm: cycle table 0..3, input 4..118 (DecodeInst 4..38, ReadSourceRegs
// 39..118), the argument-table marker at 119, then the minors and the write-back at write_entry.
// Nothing here checks that minors are contiguous; the callers pick each first so it follows the
// previous minor and the last ends at write_entry.
void add_members(PinTable& t, const std::string& arm, uint16_t cycle_column, uint16_t input_last,
                 uint16_t write_first, const std::vector<Minor>& minors, uint32_t write_entry) {
  const std::string members = arm + " members";
  t.spans.push_back({members + ": cycle-table entries", arm + "/cycle table", arm, 0, 4});
  // Four cycle columns from cycle_column. The input cover starts right after them, at cycle_column
  // + 4.
  t.columns.push_back({members + ": cycle-table entries", arm + "/cycle table", 0,
                       column_range(cycle_column, cycle_column + 3)});
  t.spans.push_back({members + ": input step", arm + "/input", arm, 4, 115});
  t.covers.push_back({members + ": input step", arm + "/input", static_cast<uint16_t>(cycle_column + 4), input_last});
  t.spans.push_back({members + ": input DecodeInst", arm + "/input/DecodeInst", arm, 4, 35});
  t.spans.push_back({members + ": input ReadSourceRegs", arm + "/input/ReadSourceRegs", arm, 39, 80});
  // A zero-count span at 119 marks where the argument table's pair terms begin, one every two
  // entries.
  t.spans.push_back({members + ": argument table", arm + "/minor", arm, 119, 0});
  for (const Minor& m : minors) {
    t.spans.push_back({members + ": minor " + m.name, arm + "/minor/" + m.name, arm, m.first, m.count});
    t.zero_fills.push_back({arm + " zero fill: " + m.name, arm + "/minor/" + m.name, m.zero_fill});
  }
  // Write-back takes entries write_entry..write_entry + 14 on columns write_first..write_first +
  // 13. Next pc then takes the following six entries on the next six columns.
  t.spans.push_back({members + ": write-back", arm + "/write rd", arm, write_entry, 15});
  t.covers.push_back({members + ": write-back", arm + "/write rd", write_first, static_cast<uint16_t>(write_first + 13)});
  t.spans.push_back({members + ": next pc", arm + "/next pc", arm, write_entry + 15, 6});
  t.columns.push_back({members + ": next pc", arm + "/next pc", 0,
                       column_range(write_first + 14, write_first + 19)});
}

}  // namespace

PinTable muldiv_pins() {
  PinTable t;
  // The empty fill, for minors that use every pair.
  const std::vector<uint16_t> none;
  // Mul0 uses cycle columns 67..70, input 71..133, write-back 153..166 and next pc 167..172. Minor
  // entries chain 157 + 57 = 214, 214 + 57 = 271, 271 + 49 = 320 and on to 505 + 38 = 543, the
  // write entry. 157 is 119 plus two entries for each of the 19 pairs on 29..66.
  add_members(t, "Mul0", 67, 133, 153,
              {{"SLL", 157, 57, none}, {"SLLI", 214, 57, none}, {"MUL", 271, 49, {39}},
               {"MULH", 320, 49, {39}}, {"MULHSU", 369, 49, {39}}, {"MULHU", 418, 49, {39}},
               {"illegal6", 467, 38, column_range(29, 66)}, {"illegal7", 505, 38, column_range(29, 66)}},
              543);
  // Illegal arms zero-fill every slot: the count cells are every other column.
  for (ZeroFillPin& z : t.zero_fills)
    if (z.path.find("illegal") != std::string::npos) {
      // Only Mul0's fills exist at this point, and of those only illegal6 and illegal7 match.
      // Their counts become 29, 31, ..., 65, the nineteen leading columns of the pairs that the
      // terms 119..155 read.
      std::vector<uint16_t> counts;
      for (uint16_t c = 29; c <= 66; c += 2) counts.push_back(c);
      // Div0's fills are pushed later, and none of its minors is named illegal.
      z.counts = counts;
    }
  // The SLL chain columns named below, 134..142, lie inside the 134..152 range passed here.
  t.covers.push_back({"Mul0 members: minor 0 (SLL)", "Mul0/minor/SLL", 29, 66, {{134, 152}}});
  t.covers.push_back({"Mul0 members: minor 1 (SLLI)", "Mul0/minor/SLLI", 29, 66, {{134, 152}}});
  // Entries match the spans: 0..62 fall in the cycle table and input, 119..155 hold one pair term
  // every two entries, and 546..561 fall in the write-back and next pc after write_entry 543.
  t.terms.push_back({"Mul0 argument table", "Mul0", {
{0, {67, 68}},
{2, {69, 70}},
{21, {88, 89}},
{25, {92, 93}},
{27, {95, 94, 96, 97, 98}},
{32, {99, 94, 100, 101, 102}},
{37, {103, 104}},
{40, {105, 106, 107, 108, 109}},
{45, {110, 106, 111, 112, 113}},
{50, {114, 115, 116, 117, 118}},
{55, {119, 115, 120, 121, 122}},
{60, {123, 124}},
{62, {125, 126}},
{119, {29, 30}},
{121, {31, 32}},
{123, {33, 34}},
{125, {35, 36}},
{127, {37, 38}},
{129, {39, 40}},
{131, {41, 42}},
{133, {43, 44}},
{135, {45, 46}},
{137, {47, 48}},
{139, {49, 50}},
{141, {51, 52}},
{143, {53, 54}},
{145, {55, 56}},
{147, {57, 58}},
{149, {59, 60}},
{151, {61, 62}},
{153, {63, 64}},
{155, {65, 66}},
{546, {157, 156, 158, 159, 160}},
{551, {161, 156, 162, 163, 164}},
{556, {165, 166}},
{558, {167, 168}},
{561, {170, 171}}
  }});
  const std::string mul_chain = "Mul0 constraint columns";
  t.columns.push_back({mul_chain + ": SLL DynPo2", "Mul0/minor/SLL/DynPo2", 0,
                       {134, 135, 136, 137, 138, 29, 30, 139, 140, 141}});
  t.columns.push_back({mul_chain + ": SLL ExpandU32 top bit", "Mul0/minor/SLL/MultiplyU32/a", 10, {142}});
  t.columns.push_back({mul_chain + ": MUL top bits", "Mul0/minor/MUL/MultiplyU32/a", 10, {134}});
  t.columns.push_back({mul_chain + ": MUL top bits", "Mul0/minor/MUL/MultiplyU32/b", 10, {135}});
  t.columns.push_back({mul_chain + ": MUL top bits", "Mul0/minor/MUL/MultiplyU32", 22, {136}});
  t.columns.push_back({mul_chain + ": MUL SplitTotal carries", "Mul0/minor/MUL/MultiplyU32/limb0", 4, {137, 138}});
  t.columns.push_back({mul_chain + ": MUL SplitTotal carries", "Mul0/minor/MUL/MultiplyU32/limb1", 4, {139, 140}});
  t.columns.push_back({mul_chain + ": MUL SplitTotal carries", "Mul0/minor/MUL/MultiplyU32/limb2", 4, {141, 142}});
  t.columns.push_back({"Mul0 argument table: same-register flag", "Mul0/input/ReadSourceRegs", 0, {127}});
  // 169 is the one next-pc column no term reads; the terms at 558 and 561 take 167, 168, 170 and
  // 171.
  t.columns.push_back({"Mul0 argument table: NormalizeU32 bit", "Mul0/next pc", 2, {169}});
  t.columns.push_back({mul_chain + ": ReadSourceRegs arms and values", "Mul0/input/ReadSourceRegs/arms/two registers/rs1",
                       12, {128}});
  t.columns.push_back({mul_chain + ": ReadSourceRegs arms and values", "Mul0/input/ReadSourceRegs/arms/two registers/rs2",
                       12, {129}});
  t.columns.push_back({mul_chain + ": ReadSourceRegs arms and values", "Mul0/input/ReadSourceRegs", 76,
                       column_range(130, 133)});

  // Div0 uses cycle columns 87..90, input 91..153, write-back 186..199 and next pc 200..205.
  // Minors chain from 177, which is 119 plus twice 29 pairs, through 778 + 81 = 859, the write
  // entry; the shift minors alternate 89 and 90 entries.
  add_members(t, "Div0", 87, 153, 186,
              {{"SRL", 177, 89, {59}}, {"SRA", 266, 90, none}, {"SRLI", 356, 89, {59}}, {"SRAI", 445, 90, none},
               {"DIV", 535, 81, {57, 59}}, {"DIVU", 616, 81, {57, 59}}, {"REM", 697, 81, {57, 59}},
               {"REMU", 778, 81, {57, 59}}},
              859);
  // The SRAI flag columns named below, 182 and 183, lie inside the 154..185 range passed here.
  t.covers.push_back({"Div0 members: minor 1 (SRA)", "Div0/minor/SRA", 29, 86, {{154, 185}}});
  t.covers.push_back({"Div0 members: minor 3 (SRAI)", "Div0/minor/SRAI", 29, 86, {{154, 185}}});
  // SRL's placement covers entries 10..86 of its 89 entries, and SRA's covers 13..89, exactly to
  // the end of its 90.
  t.spans.push_back({"Div0 DoDiv placement: shifts", "Div0/minor/SRL/DoDiv", "Div0/minor/SRL", 10, 77});
  t.spans.push_back({"Div0 DoDiv placement: arithmetic shifts", "Div0/minor/SRA/DoDiv", "Div0/minor/SRA", 13, 77});
  // Same shape as Mul0's table, with 29 pair terms at 119..175 and the write and next-pc terms
  // offset from write_entry 859.
  t.terms.push_back({"Div0 argument table", "Div0", {
{0, {87, 88}},
{2, {89, 90}},
{21, {108, 109}},
{25, {112, 113}},
{27, {115, 114, 116, 117, 118}},
{32, {119, 114, 120, 121, 122}},
{37, {123, 124}},
{40, {125, 126, 127, 128, 129}},
{45, {130, 126, 131, 132, 133}},
{50, {134, 135, 136, 137, 138}},
{55, {139, 135, 140, 141, 142}},
{60, {143, 144}},
{62, {145, 146}},
{119, {29, 30}},
{121, {31, 32}},
{123, {33, 34}},
{125, {35, 36}},
{127, {37, 38}},
{129, {39, 40}},
{131, {41, 42}},
{133, {43, 44}},
{135, {45, 46}},
{137, {47, 48}},
{139, {49, 50}},
{141, {51, 52}},
{143, {53, 54}},
{145, {55, 56}},
{147, {57, 58}},
{149, {59, 60}},
{151, {61, 62}},
{153, {63, 64}},
{155, {65, 66}},
{157, {67, 68}},
{159, {69, 70}},
{161, {71, 72}},
{163, {73, 74}},
{165, {75, 76}},
{167, {77, 78}},
{169, {79, 80}},
{171, {81, 82}},
{173, {83, 84}},
{175, {85, 86}},
{862, {190, 189, 191, 192, 193}},
{867, {194, 189, 195, 196, 197}},
{872, {198, 199}},
{874, {200, 201}},
{877, {203, 204}}
  }});
  const std::string div_chain = "Div0 constraint columns";
  // The last four input columns, 150..153, at entry 76 of ReadSourceRegs, which is where Mul0
  // names its source values 130..133.
  t.columns.push_back({div_chain + ": dividend and divisor", "Div0/input/ReadSourceRegs", 76, column_range(150, 153)});
  t.columns.push_back({div_chain + ": quotient and remainder", "Div0/minor/DIV/DoDiv", 0, {154, 155, 29, 30, 31, 32}});
  // Both DIV and SRAI name two flags at entry 69 of their DoDiv path: 173 and 174 here, and 182
  // and 183 for SRAI.
  t.columns.push_back({div_chain + ": division-by-zero and overflow flags", "Div0/minor/DIV/DoDiv", 69, {173, 174}});
  t.columns.push_back({div_chain + ": SRAI flags", "Div0/minor/SRAI/DoDiv", 69, {182, 183}});
  return t;
}

}  // namespace ornix::rv32im::layout
