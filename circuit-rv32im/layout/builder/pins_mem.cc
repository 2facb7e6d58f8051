// Pins of the load and store arms: member columns, minor column lists, zero fill and the
// argument tables of their accumulation.
#include "circuit-rv32im/layout/builder/pins.h"

namespace ornix::rv32im::layout {

namespace {

using Term = TermsPin::Term;

// Takes a by value and appends b, so the shared kFetchTerms is left unchanged when each arm
// extends it.
std::vector<Term> join(std::vector<Term> a, const std::vector<Term>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Terms 1 to 7, the same in both arms.
const std::vector<Term> kFetchTerms = {
    {0, {37, 38}},  {2, {39, 40}},  {21, {58, 59}}, {25, {62, 63}},
    {27, {65, 64, 66, 67, 68}}, {32, {69, 64, 70, 71, 72}}, {37, {73, 74}}};

}  // namespace

PinTable mem_pins() {
  PinTable t;
  // Mem0 members.
  t.columns.push_back({"Mem0 members: cycle-table pair", "Mem0/cycle table", 0, {37, 38, 39, 40}});
  // Every column that Mem0's argument-table terms at entries 21 through 76 read lies inside this
  // 41..111 range.
  t.covers.push_back({"Mem0 members: load input", "Mem0/load input", 41, 111});
  // 112 sits between the LB pair columns. LW and LHU get no column list, only a zero fill.
  t.columns.push_back({"Mem0 members: minor 0 (LB)", "Mem0/minor/LB", 0, {29, 30, 31, 32, 112, 33, 34, 35}});
  t.columns.push_back({"Mem0 members: minor 1 (LH)", "Mem0/minor/LH", 0, {112, 35, 36, 29}});
  t.columns.push_back({"Mem0 members: minor 3 (LBU)", "Mem0/minor/LBU", 0, {29, 30, 31, 32, 33}});
  // Each fill draws from 29, 31, 33 and 35, the leading columns of the four pairs read by the
  // terms at 78, 80, 82 and 84.
  t.zero_fills.push_back({"Mem0 zero fill: LB", "Mem0/minor/LB", {35}});
  t.zero_fills.push_back({"Mem0 zero fill: LH", "Mem0/minor/LH", {29, 31, 33}});
  t.zero_fills.push_back({"Mem0 zero fill: LW", "Mem0/minor/LW", {29, 31, 33, 35}});
  t.zero_fills.push_back({"Mem0 zero fill: LBU", "Mem0/minor/LBU", {33, 35}});
  t.zero_fills.push_back({"Mem0 zero fill: LHU", "Mem0/minor/LHU", {29, 31, 33, 35}});
  t.covers.push_back({"Mem0 members: register write", "Mem0/write rd", 113, 126});
  t.columns.push_back({"Mem0 members: next pc", "Mem0/next pc", 0, column_range(127, 132)});
  // A zero-count span marks entry 78, where the four shared lookup terms on 29/30 through 35/36
  // begin.
  t.spans.push_back({"Mem0 members: shared lookup entries", "Mem0/minor", "Mem0", 78, 0});
  // Entries 152..166 hold the write terms at 155, 160 and 165. The next-pc span, 167..172, holds
  // the terms at 167 and 170.
  t.spans.push_back({"Mem0 members: register write", "Mem0/write rd", "Mem0", 152, 15});
  t.spans.push_back({"Mem0 members: next pc", "Mem0/next pc", "Mem0", 167, 6});
  t.columns.push_back({"Mem0 opcode column", "Mem0/load input/DecodeInst/Decoder", 15, {56}});
  t.terms.push_back({"Mem0 argument table", "Mem0", join(kFetchTerms,
            {{39, {76, 75, 77, 78, 79}}, {44, {80, 75, 81, 82, 83}}, {49, {84, 85}},
             {52, {87, 88}}, {55, {90, 91}}, {60, {95, 96}}, {64, {99, 100}},
             {66, {102, 101, 103, 104, 105}}, {71, {106, 101, 107, 108, 109}}, {76, {110, 111}},
             {78, {29, 30}}, {80, {31, 32}}, {82, {33, 34}}, {84, {35, 36}},
             {155, {117, 116, 118, 119, 120}}, {160, {121, 116, 122, 123, 124}}, {165, {125, 126}},
             {167, {127, 128}}, {170, {130, 131}}})});

  // Mem1 members.
  t.columns.push_back({"Mem1 members: cycle-table pair", "Mem1/cycle table", 0, {37, 38, 39, 40}});
  // This range runs to 128, past the load input, because the store table's term at entry 143 reads
  // 127 and 128.
  t.covers.push_back({"Mem1 members: store input", "Mem1/store input", 41, 128});
  t.columns.push_back({"Mem1 members: minor 0 (SB)", "Mem1/minor/SB", 0, column_range(29, 36)});
  // SB's fill is empty because its column list, 29..36, uses all four pairs. SH and SW have no
  // column list and fill every pair.
  t.zero_fills.push_back({"Mem1 zero fill: SB", "Mem1/minor/SB", {}});
  t.zero_fills.push_back({"Mem1 zero fill: SH", "Mem1/minor/SH", {29, 31, 33, 35}});
  t.zero_fills.push_back({"Mem1 zero fill: SW", "Mem1/minor/SW", {29, 31, 33, 35}});
  t.covers.push_back({"Mem1 members: memory write", "Mem1/memory write", 129, 139});
  t.columns.push_back({"Mem1 members: next pc", "Mem1/next pc", 0, column_range(140, 145)});
  // The same marker as in Mem0, here at 145, where the terms 145..151 read the four pairs.
  t.spans.push_back({"Mem1 members: shared lookup entries", "Mem1/minor", "Mem1", 145, 0});
  // Entries 217..228 hold the terms at 217, 222 and 227. The next-pc terms at 229 and 232 follow
  // with no span of their own.
  t.spans.push_back({"Mem1 members: memory write", "Mem1/memory write", "Mem1", 217, 12});
  t.columns.push_back({"Mem1 same-register flag column", "Mem1/store input/ReadSourceRegs", 0, {97}});
  t.terms.push_back({"Mem1 argument table", "Mem1", join(kFetchTerms,
            {{40, {75, 76, 77, 78, 79}}, {45, {80, 76, 81, 82, 83}}, {50, {84, 85, 86, 87, 88}},
             {55, {89, 85, 90, 91, 92}}, {60, {93, 94}}, {62, {95, 96}}, {119, {104, 105}},
             {122, {107, 108}}, {127, {112, 113}}, {131, {116, 117}},
             {133, {119, 118, 120, 121, 122}}, {138, {123, 118, 124, 125, 126}}, {143, {127, 128}},
             {145, {29, 30}}, {147, {31, 32}}, {149, {33, 34}}, {151, {35, 36}},
             {217, {130, 129, 131, 132, 133}}, {222, {134, 129, 135, 136, 137}}, {227, {138, 139}},
             {229, {140, 141}}, {232, {143, 144}}})});
  return t;
}

}  // namespace ornix::rv32im::layout
