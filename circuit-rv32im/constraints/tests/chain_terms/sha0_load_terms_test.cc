// The Sha0 block's opening items and its ecall, state-load and first data-load arms: register
// reads, the copies of the hash state, the big-endian bit splits.
#include <gtest/gtest.h>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "circuit-rv32im/constraints/tests/chain_terms/shorthands.h"

namespace ornix::chain_terms::rv32im {
namespace {

// The arm numbers are second path entries under block kSha0. A TermCase path {kSha0, arm, k} names
// term k of that arm, and {kSha0, k} names a term of the block itself.
constexpr size_t kSha0 = 423, kEcall = 3, kLoadState = 55, kLoadData = 200;
// 1/4 in the field.
const Fp kQuarter(1509949441);

// back selects an earlier row, and 0 is the current one; the tests' "@1" terms read with back = 1.
Fp d(const Cells& c, size_t col, size_t back = 0) { return c.data(col, back); }
// The term is the cell's own value, so it vanishes only when the column is zero; the unused
// columns of an arm use it.
BaseExpr cell(size_t col) {
  return [col](const Cells& c) { return d(c, col); };
}
BaseExpr bit_of(size_t col) {
  return [col](const Cells& c) { return bit_check(d(c, col)); };
}

// The nine terms of a memory access of record r at word address `address`: a read leaves the
// word unchanged, a write sets it to (data[lo], data[hi]).
std::vector<BaseExpr> memory_access(size_t r, BaseExpr address, bool write, size_t lo = 0, size_t hi = 0) {
  // Record r owns nine columns from b and two from f. For example, r = 1 gives b = 141 and f =
  // 179, while r = 4 gives b = 168 and f = 185, the columns StateLoad later checks as unused.
  const size_t b = 132 + 9 * r, f = 177 + 2 * r;
  // These five terms are shared by reads and writes: data[b] = −1, data[b+5] = 1, data[b+6] =
  // 2·data[0] plus 1 for a write, a constant-zero term, and data[b+1] equal to the address.
  std::vector<BaseExpr> t = {
      [b](const Cells& c) { return d(c, b) + Fp(1); },
      [b](const Cells& c) { return d(c, b + 5) - Fp(1); },
      [b, write](const Cells& c) { return d(c, b + 6) - Fp(2) * d(c, 0) - (write ? Fp(1) : Fp()); },
      [](const Cells&) { return Fp(); },
      [b, address](const Cells& c) { return d(c, b + 1) - address(c); },
  };
  const BaseExpr flag = [f](const Cells& c) { return d(c, f) - Fp(1); };
  const BaseExpr gap = [b, f](const Cells& c) { return d(c, b + 2) - d(c, b + 6) + d(c, f + 1) + Fp(1); };
  // Term order differs by kind, and add_run numbers the terms by position. A write puts flag and
  // gap at 5 and 6 and the stored halves at 7 and 8. A read puts "old halves equal new halves"
  // (b+3 = b+7, b+4 = b+8) at 5 and 6 and flag and gap at 7 and 8.
  if (write) {
    t.insert(t.end(), {flag, gap, [b, lo](const Cells& c) { return d(c, b + 7) - d(c, lo); },
                       [b, hi](const Cells& c) { return d(c, b + 8) - d(c, hi); }});
  } else {
    t.insert(t.end(), {[b](const Cells& c) { return d(c, b + 3) - d(c, b + 7); },
                       [b](const Cells& c) { return d(c, b + 4) - d(c, b + 8); }, flag, gap});
  }
  return t;
}

// The four terms of an IsZero test of x with result data[191] and inverse data[192] (or the
// columns given).
std::vector<BaseExpr> is_zero(BaseExpr x, size_t result, size_t inverse) {
  // Trace for x = 0: the second term forces result = 1 and the fourth then forces inverse = 0. For
  // x ≠ 0, the third term forces result = 0 and the second makes inverse the reciprocal of x.
  return {
      bit_of(result),
      [=](const Cells& c) { return x(c) * d(c, inverse) + d(c, result) - Fp(1); },
      [=](const Cells& c) { return d(c, result) * x(c); },
      [=](const Cells& c) { return d(c, result) * d(c, inverse); },
  };
}

// Run element k lands at term first + k of the arm. For example, register read r = 2 starts at 18
// and fills terms 18 to 26.
void add_run(std::vector<TermCase>& t, const char* where, size_t arm, size_t first, const std::vector<BaseExpr>& run) {
  for (size_t k = 0; k < run.size(); ++k) t.push_back({where, {kSha0, arm, first + k}, run[k]});
}

// A word's half rebuilt from the bits of two bytes, big-endian.
BaseExpr half_from_bytes(size_t value, size_t high_byte, size_t low_byte) {
  // The term vanishes when data[value] equals 256 times the high byte plus the low byte.
  return [=](const Cells& c) { return d(c, value) - Fp(256) * byte(c, high_byte) - byte(c, low_byte); };
}

// Each slot number is paired with an expression under the name "Sha0 load". The tests below write
// terms with these slots in place of the expressions; for instance, 868 is StateLoad's counter
// term and 959 the half rebuilt from bytes 52 and 60.
const SlotRegistrar kSlots("Sha0 load", {
    {868, [](const Cells& c) { return (Fp(1) - d(c, 191)) * (d(c, 34, 1) + Fp(1)) - d(c, 34); }},
    {959, half_from_bytes(139, 52, 60)},
    {960, half_from_bytes(140, 36, 44)},
    {965, half_from_bytes(148, 84, 92)},
    {966, half_from_bytes(149, 68, 76)},
    {857, [](const Cells& c) { return byte(c, 36); }},
    {859, [](const Cells& c) { return byte(c, 52); }},
    {864, [](const Cells& c) { return byte(c, 68); }},
    {866, [](const Cells& c) { return byte(c, 84); }},
    {781, [](const Cells& c) { return byte(c, 100); }},
    {782, [](const Cells& c) { return byte(c, 116); }},
    {952, [](const Cells& c) { return Fp(48) * d(c, 193); }},
    {869, [](const Cells& c) { return d(c, 191) * d(c, 192); }},
    {951, [](const Cells& c) { return d(c, 193) * d(c, 194); }},
});

// Each arm is selected by its own cell: data[21], data[22] or data[23].
TEST(ChainTermsSha0Load, Selectors) {
  expect_blocks({
      {"ecall arm", {kSha0, kEcall}, [](const Cells& c) { return d(c, 21); }},
      {"state-load arm", {kSha0, kLoadState}, [](const Cells& c) { return d(c, 22); }},
      {"data-load arm", {kSha0, kLoadData}, [](const Cells& c) { return d(c, 23); }},
  });
}

TEST(ChainTermsSha0Load, OpeningAndEcall) {
  std::vector<TermCase> t = {
      {"cycle table entry", {kSha0, 0}, [](const Cells& c) { return d(c, 188) - Fp(2) * d(c, 0); }},
      {"cycle table entry", {kSha0, 1}, [](const Cells& c) { return d(c, 190) - Fp(2) * d(c, 0) - Fp(1); }},
      {"state 32 + minor", {kSha0, 2}, [](const Cells& c) { return cycle_state(c) - d(c, 20) - Fp(32); }},
  };
  // The five register reads are records 0 to 4 at terms 0, 9, 18, 27 and 36, and their word
  // addresses are consecutive constants.
  for (uint32_t r = 0; r < 5; ++r)
    add_run(t, "register read", kEcall, 9 * r,
            memory_access(r, [r](const Cells&) { return Fp(1073725450 + r); }, false));
  // Word addresses from byte addresses (lo, hi): lo / 4 + 16384 * hi.
  auto word = [](size_t lo, size_t target) {
    // For example, lo = 8 and hi = 1 give 2 + 16384 = 16386 as the expected data[target].
    return [lo, target](const Cells& c) { return kQuarter * d(c, lo) + Fp(16384) * d(c, lo + 1) - d(c, target); };
  };
  // Columns 139, 148, 157, 166 and 175 are the b+7 columns of records 0 to 4, so each control
  // value is taken from one register read's data halves.
  t.push_back({"state address", {kSha0, kEcall, 45}, word(139, 29)});
  t.push_back({"state address", {kSha0, kEcall, 46}, word(148, 30)});
  t.push_back({"data address", {kSha0, kEcall, 47}, word(157, 31)});
  t.push_back({"count", {kSha0, kEcall, 48}, [](const Cells& c) { return d(c, 166) - d(c, 32); }});
  t.push_back({"key address", {kSha0, kEcall, 49}, word(175, 33)});
  // The ecall starts the counter data[34] at zero and sets the next state data[35] to 33.
  t.push_back({"counter", {kSha0, kEcall, 50}, [](const Cells& c) { return -d(c, 34); }});
  t.push_back({"next state", {kSha0, kEcall, 51}, [](const Cells& c) { return Fp(33) - d(c, 35); }});
  expect_terms(t);
}

TEST(ChainTermsSha0Load, StateLoad) {
  std::vector<TermCase> t;
  const size_t A = kLoadState;
  // The result data[191] is 1 only when the previous row's counter was 3.
  add_run(t, "last-counter test", A, 0, is_zero([](const Cells& c) { return Fp(3) - d(c, 34, 1); }, 191, 192));
  add_run(t, "count test", A, 4, is_zero([](const Cells& c) { return d(c, 32, 1); }, 193, 194));
  // The address is area@1 − counter@1 + k. With area 1000 and counter 0, the reads go to 1003 and
  // 1007; with counter 3, they go to 1000 and 1004.
  auto offset = [](size_t area, uint32_t k) {
    return [area, k](const Cells& c) { return d(c, area, 1) - d(c, 34, 1) + Fp(k); };
  };
  add_run(t, "state read", A, 8, memory_access(0, offset(29, 3), false));
  add_run(t, "state read", A, 17, memory_access(1, offset(29, 7), false));
  // The writes store data[139..140] and data[148..149], which the terms below tie to the word's
  // bit columns.
  add_run(t, "state write", A, 26, memory_access(2, offset(30, 3), true, 139, 140));
  add_run(t, "state write", A, 35, memory_access(3, offset(30, 7), true, 148, 149));
  // Columns 29 to 33 must repeat their previous row's values, at terms 44 to 48.
  for (size_t col = 29; col <= 33; ++col)
    t.push_back({"carried", {kSha0, A, 15 + col}, [col](const Cells& c) { return d(c, col, 1) - d(c, col); }});
  // The counter steps 0, 1, 2, 3 and then 0. When the previous counter is 2, the flag is 0 and
  // data[34] becomes 3; when it is 3, the flag is 1 and data[34] becomes 0.
  t.push_back({"counter", {kSha0, A, 49},
               [](const Cells& c) { return (Fp(1) - d(c, 191)) * (d(c, 34, 1) + Fp(1)) - d(c, 34); }});
  // This is the same term 49 again, written with the slot that was registered for the expression
  // above.
  t.push_back({"counter from slot", {kSha0, A, 49}, [](const Cells& c) { return c.t(868); }});
  // The next state is 33 while the counter runs. After the last row, it is 34 if the count test's
  // data[193] is 0 and 48 if data[193] is 1.
  t.push_back({"next state", {kSha0, A, 50}, [](const Cells& c) {
                 return Fp(33) * (Fp(1) - d(c, 191)) +
                        d(c, 191) * (Fp(34) * (Fp(1) - d(c, 193)) + Fp(48) * d(c, 193)) - d(c, 35);
               }});
  t.push_back({"next state from slot", {kSha0, A, 50}, [](const Cells& c) {
                 return Fp(33) * (Fp(1) - d(c, 191)) + d(c, 191) * (Fp(34) * (Fp(1) - d(c, 193)) + c.t(952)) - d(c, 35);
               }});
  t.push_back({"IsZero products from slots", {kSha0, A, 3}, [](const Cells& c) { return c.t(869); }});
  t.push_back({"IsZero products from slots", {kSha0, A, 7}, [](const Cells& c) { return c.t(951); }});
  // Expanding 33(1−f) + f(34(1−g) + 48g) gives 33 + f + 14fg, so with f = g = 1 both forms yield
  // 48.
  t.push_back({"next state, simplified", {kSha0, A, 50}, [](const Cells& c) {
                 return Fp(33) + d(c, 191) + Fp(14) * d(c, 191) * d(c, 193) - d(c, 35);
               }});
  // Bits 36..67 go to terms 51..82 and bits 68..99 to terms 85..116, which leaves 83, 84, 117 and
  // 118 for the half rebuilds.
  for (size_t col = 36; col <= 67; ++col) t.push_back({"word bit", {kSha0, A, col + 15}, bit_of(col)});
  for (size_t col = 68; col <= 99; ++col) t.push_back({"word bit", {kSha0, A, col + 17}, bit_of(col)});
  const std::pair<size_t, BaseExpr> halves[] = {
      {83, half_from_bytes(139, 52, 60)},
      {84, half_from_bytes(140, 36, 44)},
      {117, half_from_bytes(148, 84, 92)},
      {118, half_from_bytes(149, 68, 76)},
  };
  const size_t slot_of[] = {959, 960, 965, 966};
  for (size_t i = 0; i < 4; ++i) {
    t.push_back({"word half from bits", {kSha0, A, halves[i].first}, halves[i].second});
    t.push_back({"word half from slot", {kSha0, A, halves[i].first}, [s = slot_of[i]](const Cells& c) { return c.t(s); }});
  }
  // Slots 859, 857, 866 and 864 were registered as bytes 52, 36, 84 and 68, so they replace the
  // high byte of each rebuild.
  t.push_back({"word half from byte slots", {kSha0, A, 83},
               [](const Cells& c) { return d(c, 139) - Fp(256) * c.t(859) - byte(c, 60); }});
  t.push_back({"word half from byte slots", {kSha0, A, 84},
               [](const Cells& c) { return d(c, 140) - Fp(256) * c.t(857) - byte(c, 44); }});
  t.push_back({"word half from byte slots", {kSha0, A, 117},
               [](const Cells& c) { return d(c, 148) - Fp(256) * c.t(866) - byte(c, 92); }});
  t.push_back({"word half from byte slots", {kSha0, A, 118},
               [](const Cells& c) { return d(c, 149) - Fp(256) * c.t(864) - byte(c, 76); }});
  // This arm keeps the data bits 100..131 at zero, at terms 119 to 150.
  for (size_t col = 100; col <= 131; ++col) t.push_back({"unused data bit", {kSha0, A, col + 19}, cell(col)});
  // Columns 168, 173 and 185 are record 4's b, b+5 and f columns, which are zero here because this
  // arm makes only four accesses.
  t.push_back({"unused record 4", {kSha0, A, 151}, cell(168)});
  t.push_back({"unused record 4", {kSha0, A, 152}, cell(173)});
  t.push_back({"unused record 4", {kSha0, A, 153}, cell(185)});
  expect_terms(t);
}

TEST(ChainTermsSha0Load, DataLoadStart) {
  std::vector<TermCase> t;
  const size_t A = kLoadData;
  // The counter here ends at 15 instead of 3.
  add_run(t, "last-counter test", A, 0, is_zero([](const Cells& c) { return Fp(15) - d(c, 34, 1); }, 191, 192));
  // The key read's address is data[33]@1 plus the counter, so it advances one word per row.
  add_run(t, "key read", A, 4,
          memory_access(0, [](const Cells& c) { return d(c, 33, 1) + d(c, 34, 1); }, false));
  add_run(t, "data read", A, 13, memory_access(1, [](const Cells& c) { return d(c, 31, 1); }, false));
  // Data bits 100..131 fill terms 22 to 53.
  for (size_t col = 100; col <= 131; ++col) t.push_back({"data bit", {kSha0, A, col - 78}, bit_of(col)});
  // Columns 148 and 149 are the read data of record 1 (b = 141), checked against the big-endian
  // bytes of the data bits.
  t.push_back({"data half from bits", {kSha0, A, 54}, half_from_bytes(148, 116, 124)});
  t.push_back({"data half from bits", {kSha0, A, 55}, half_from_bytes(149, 100, 108)});
  t.push_back({"data half from byte slots", {kSha0, A, 54},
               [](const Cells& c) { return d(c, 148) - Fp(256) * c.t(782) - byte(c, 124); }});
  t.push_back({"data half from byte slots", {kSha0, A, 55},
               [](const Cells& c) { return d(c, 149) - Fp(256) * c.t(781) - byte(c, 108); }});
  expect_terms(t);
}

// The arms' terms from the slots that chain part 14 stores or reads (their values are in
// scratch_slots_terms_test.cc): the records' first columns and the bit checks.
TEST(ChainTermsSha0Load, TermsFromSlots) {
  // slot(k) builds a term from slot k alone.
  auto slot = [](size_t k) { return [k](const Cells& c) { return c.t(k); }; };
  std::vector<TermCase> t;
  // Record 0 and record 1 reads: the terms whose values have slots.
  auto record0_read = [&](size_t arm, size_t k) {
    t.push_back({"record 0 from slots", {kSha0, arm, k}, slot(870)});
    t.push_back({"record 0 from slots", {kSha0, arm, k + 2}, slot(871)});
    t.push_back({"record 0 from slots", {kSha0, arm, k + 6}, slot(872)});
    t.push_back({"record 0 from slots", {kSha0, arm, k + 8}, slot(873)});
  };
  // For record 1 the slotted terms are its data[b] term, its flag and its gap.
  auto record1 = [&](size_t arm, size_t k) {
    t.push_back({"record 1 from slots", {kSha0, arm, k}, slot(961)});
    t.push_back({"record 1 from slots", {kSha0, arm, k + 7}, slot(963)});
    t.push_back({"record 1 from slots", {kSha0, arm, k + 8}, slot(964)});
  };
  // Records 0 and 1 begin at terms 0 and 9 in the ecall arm, at 8 and 17 in the state load, and at
  // 4 and 13 in the data load.
  record0_read(kEcall, 0);
  record1(kEcall, 9);
  record0_read(kLoadState, 8);
  record1(kLoadState, 17);
  record0_read(kLoadData, 4);
  record1(kLoadData, 13);
  // Terms 19 and 27 are each record 2's data[b+5] term, so one slot serves both arms.
  t.push_back({"record 2 from slots", {kSha0, kEcall, 19}, slot(980)});
  t.push_back({"record 2 from slots", {kSha0, kLoadState, 27}, slot(980)});
  // Terms 30 and 39 are the address terms of the two writes, whose address columns are records 2
  // and 3's b+1: 151 and 160.
  t.push_back({"write address from slot", {kSha0, kLoadState, 30},
               [](const Cells& c) { return d(c, 151) - c.t(958); }});
  t.push_back({"write address from slot", {kSha0, kLoadState, 39},
               [](const Cells& c) { return d(c, 160) - c.t(962); }});
  t.push_back({"IsZero flag from slot", {kSha0, kLoadState, 0}, slot(58)});
  t.push_back({"IsZero flag from slot", {kSha0, kLoadState, 4}, slot(60)});
  t.push_back({"IsZero flag from slot", {kSha0, kLoadData, 0}, slot(58)});
  // This is the IsZero inverse term, with slot 701 taking the place of 1 − data[191].
  t.push_back({"IsZero inverse from slot", {kSha0, kLoadState, 1},
               [](const Cells& c) { return (Fp(3) - d(c, 34, 1)) * d(c, 192) - c.t(701); }});
  // Bit checks of the word bits, where a slot holds them.
  const std::pair<size_t, size_t> bit_slots[] = {
      {36, 842}, {37, 843}, {38, 844}, {39, 845}, {40, 846}, {56, 847}, {58, 848}, {59, 849}, {61, 850},
      {62, 851}, {63, 852}, {64, 853}, {65, 854}, {66, 855}, {67, 856}, {42, 708}, {43, 709}, {45, 710},
      {46, 711}, {48, 712}, {49, 713}, {52, 714}, {53, 715}, {54, 716}, {55, 717}, {57, 718}, {60, 719},
      {41, 123}, {44, 127}, {47, 130}, {50, 133}, {51, 135}, {68, 862}, {86, 863}, {69, 725}, {70, 726},
      {71, 153}, {72, 615}, {73, 727}, {74, 617}, {75, 157}, {76, 619}, {77, 159}, {78, 160}, {79, 161},
      {80, 162}, {81, 163}, {82, 728}, {83, 165}, {84, 729}, {85, 166}, {87, 730}, {88, 731}, {89, 732},
      {90, 733}, {91, 734}, {92, 278}, {93, 279}, {94, 280}, {95, 735}, {96, 382}, {97, 282}, {98, 736},
      {99, 737}, {100, 384}, {101, 739}, {102, 740}, {103, 741}, {104, 388}, {105, 389}, {106, 390},
      {107, 391}, {108, 413}, {109, 392}, {110, 306}, {111, 742}, {112, 743}, {113, 398}, {114, 399},
      {115, 744}, {116, 745}, {117, 746}, {118, 747}, {119, 748}, {120, 933}, {121, 934}, {122, 935},
      {123, 936}, {124, 749}, {125, 750}, {126, 751}, {127, 426}, {128, 752}, {129, 428}, {130, 753},
      {131, 621}};
  // The index mapping repeats the bit terms' placement (col+15, col+17, col−78), so each pair
  // names a bit column and the slot for its bit check.
  for (const auto& [col, k] : bit_slots) {
    if (col <= 67) t.push_back({"state bit from slot", {kSha0, kLoadState, col + 15}, slot(k)});
    else if (col <= 99) t.push_back({"state bit from slot", {kSha0, kLoadState, col + 17}, slot(k)});
    else t.push_back({"data bit from slot", {kSha0, kLoadData, col - 78}, slot(k)});
  }
  expect_terms(t);
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
