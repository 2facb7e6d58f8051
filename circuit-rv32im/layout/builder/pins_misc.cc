// Pins of the three Misc arms: member columns, minor column lists, zero fill, the argument
// table of their accumulation and the columns the constraint chain names.
#include "circuit-rv32im/layout/builder/pins.h"

namespace ornix::rv32im::layout {

namespace {

// The leading columns of the five pairs 29/30 .. 37/38, which the argument table's last five terms
// read.
const std::vector<uint16_t> kAllSlots = {29, 31, 33, 35, 37};
// Uses all five pairs from 29 to 38, interleaved with 132..138, so minors using it zero-fill
// nothing.
const std::vector<uint16_t> kSignedLessThan = {29, 30, 132, 31, 32, 133, 134, 33, 34,
                                               135, 35, 36, 136, 37, 38, 137, 138};
// Uses only pairs 29/30 and 31/32, so minors using it zero-fill 33, 35 and 37.
const std::vector<uint16_t> kLessThan = {29, 30, 132, 31, 32, 133};

struct Minor {
  const char* name;
  std::vector<uint16_t> columns;  // the cells of its component, in layout order
  // Each minor passed below fills exactly the pair-leading columns of kAllSlots that its column
  // list leaves out.
  std::vector<uint16_t> zero_fill;
};

// Each call pushes identical column numbers; only the arm name in labels and paths and the minor
// list differ, so Misc0, Misc1 and Misc2 share one layout.
void add_arm(PinTable& t, const std::string& arm, const std::vector<Minor>& minors) {
  const std::string members = arm + " members";
  t.columns.push_back({members + ": rd normalization", arm + "/write back/result", 0, column_range(39, 44)});
  t.columns.push_back({members + ": next-pc normalization", arm + "/write back/nextPc", 0, column_range(45, 50)});
  // Write-back covers 51..64, and the constraint chain later names 51..53 inside it.
  t.covers.push_back({members + ": write-back of rd", arm + "/write back/WriteRd", 51, 64});
  t.columns.push_back({members + ": cycle-table entries", arm + "/cycle table", 0, column_range(65, 68)});
  // The chain below splits this range into decoder 69..84, pc 85..91, fetch 92..102, register
  // accesses 103..124, the flag 125 and source values 128..131.
  t.covers.push_back({members + ": instruction input", arm + "/input", 69, 131});
  t.columns.push_back({members + ": common part of the minor arms", arm + "/minor", 0, column_range(29, 38)});
  for (const Minor& m : minors) {
    const std::string path = arm + "/minor/" + m.name;
    // A minor with no column list, such as ADD, still gets its zero fill.
    if (!m.columns.empty()) t.columns.push_back({members + ": minor " + m.name, path, 0, m.columns});
    t.zero_fills.push_back({arm + " zero fill: " + m.name, path, m.zero_fill});
  }
  // The constraint chain's names for the input and write-back cells.
  const std::string chain = arm + " constraint columns";
  t.columns.push_back({chain + ": decoder bits and opcode", arm + "/input/DecodeInst/Decoder", 0, column_range(69, 84)});
  t.columns.push_back({chain + ": pc decomposition", arm + "/input/DecodeInst/pc", 0, column_range(85, 91)});
  t.covers.push_back({chain + ": fetch", arm + "/input/DecodeInst/fetch", 92, 102});
  t.columns.push_back({chain + ": same-register flag", arm + "/input/ReadSourceRegs", 0, {125}});
  // Twelve entries per register read. 104 and 113 each appear twice, because each read's two
  // five-column terms share that second column.
  t.columns.push_back({chain + ": register accesses", arm + "/input/ReadSourceRegs", 1,
                       {103, 104, 105, 106, 107, 108, 104, 109, 110, 111, 112, 113,
                        114, 115, 116, 117, 113, 118, 119, 120, 121, 122, 123, 124}});
  t.columns.push_back({chain + ": source values", arm + "/input/ReadSourceRegs", 76, column_range(128, 131)});
  t.columns.push_back({chain + ": rd IsZero and address", arm + "/write back/WriteRd", 0, {51, 52, 53}});

  using T = TermsPin::Term;
  // Every term carries -1 where the other arms' tables give an entry number. The two five-column
  // terms of one access share their second column, as 54 in the terms on 55 and 59.
  t.terms.push_back({arm + " argument table", arm,
                     {T{-1, {39, 40}}, T{-1, {42, 43}}, T{-1, {45, 46}}, T{-1, {48, 49}},
                      T{-1, {55, 54, 56, 57, 58}}, T{-1, {59, 54, 60, 61, 62}}, T{-1, {63, 64}},
                      T{-1, {65, 66}}, T{-1, {67, 68}}, T{-1, {86, 87}}, T{-1, {90, 91}},
                      T{-1, {93, 92, 94, 95, 96}}, T{-1, {97, 92, 98, 99, 100}}, T{-1, {101, 102}},
                      T{-1, {103, 104, 105, 106, 107}}, T{-1, {108, 104, 109, 110, 111}},
                      T{-1, {112, 113, 114, 115, 116}}, T{-1, {117, 113, 118, 119, 120}},
                      T{-1, {121, 122}}, T{-1, {123, 124}}, T{-1, {29, 30}}, T{-1, {31, 32}},
                      T{-1, {33, 34}}, T{-1, {35, 36}}, T{-1, {37, 38}}}});
}

}  // namespace

PinTable misc_pins() {
  PinTable t;
  // Sixty-four columns, 132..195, are named by the bitwise minors; equal takes only 132..136.
  const std::vector<uint16_t> bits = column_range(132, 195);
  const std::vector<uint16_t> equal = column_range(132, 136);
  // SLTU names 29..32, so its fill is 33, 35 and 37. SLT names all five pairs and fills nothing,
  // while the bitwise minors name none and fill all of kAllSlots.
  add_arm(t, "Misc0",
          {{"ADD", {}, kAllSlots}, {"SUB", {}, kAllSlots}, {"XOR", bits, kAllSlots}, {"OR", bits, kAllSlots},
           {"AND", bits, kAllSlots}, {"SLT", kSignedLessThan, {}}, {"SLTU", kLessThan, {33, 35, 37}},
           {"ADDI", {}, kAllSlots}});
  add_arm(t, "Misc1",
          {{"XORI", bits, kAllSlots}, {"ORI", bits, kAllSlots}, {"ANDI", bits, kAllSlots},
           {"SLTI", kSignedLessThan, {}}, {"SLTIU", kLessThan, {33, 35, 37}}, {"BEQ", equal, kAllSlots},
           {"BNE", equal, kAllSlots}, {"BLT", kSignedLessThan, {}}});
  add_arm(t, "Misc2",
          {{"BGE", kSignedLessThan, {}}, {"BLTU", kLessThan, {33, 35, 37}}, {"BGEU", kLessThan, {33, 35, 37}},
           {"JAL", {}, kAllSlots}, {"JALR", {}, kAllSlots}, {"LUI", {}, kAllSlots}, {"AUIPC", {}, kAllSlots},
           {"ECALL", {}, kAllSlots}});
  return t;
}

}  // namespace ornix::rv32im::layout
