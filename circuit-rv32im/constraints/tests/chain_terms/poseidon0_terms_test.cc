// The Poseidon0 block's arms: the end of the load arm, the invalid body, the output arm's
// check and write branches and the paging arm.
#include <gtest/gtest.h>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "circuit-rv32im/constraints/tests/chain_terms/shorthands.h"

namespace ornix::chain_terms::rv32im {
namespace {

// Child indices inside the Poseidon0 block; each case below is addressed by a path of these
// indices, outermost first, ending in an item number.
constexpr size_t kPoseidon0 = 421, kLoadIn = 275, kLoadInBranch = 349, kDoOut = 413, kPaging = 415;
// The two invalid arms carry the same body, so InvalidBody checks each of its 87 items under both
// indices.
constexpr size_t kInvalid[2] = {411, 412};
// Child indices of the output arm's two branches. The check branch uses items up to 143 (eight
// 10-item records, 40 next-state items, 24 word-check columns), so the write branch's block sits
// right after it at 144.
constexpr size_t kCheck = 0, kWrite = 144;

// Reads data column col at row offset back. The other comments write an offset of 1 as col@1.
Fp d(const Cells& c, size_t col, size_t back = 0) { return c.data(col, back); }
// The term is the column itself, so the constraint asks that column to be zero.
BaseExpr cell(size_t col) {
  return [col](const Cells& c) { return d(c, col); };
}
// The term is data[col] - k, so it holds only when the column equals k; for example, less(156, 1)
// asks data[156] = 1.
BaseExpr less(size_t col, uint32_t k) {
  return [col, k](const Cells& c) { return d(c, col) - Fp(k); };
}
// A term that is always zero, expected where the item carries no constraint at all.
BaseExpr zero() {
  return [](const Cells&) { return Fp(); };
}
// D, the extension value of the Poseidon state.
std::array<Fp, 4> big_d(const Cells& c) { return data_ext(c, 64).coeffs(); }
// The columns that must be zero outside the word checks: three per record, then 188, 190.
const size_t kWordCheckColumns[26] = {156, 157, 158, 160, 161, 162, 164, 165, 166, 168, 169, 170, 172,
                                      173, 174, 176, 177, 178, 180, 181, 182, 184, 185, 186, 188, 190};

// Each case pairs a path with its selector. The check and write branches split on data[33]@1 and 1
// - data[33]@1. The two paging range blocks split on whether one of data[198..200] is set. The six
// paging state branches are selected by the one-hot columns data[198..203], in order.
TEST(ChainTermsPoseidon0, Selectors) {
  expect_blocks({
      {"load arm", {kPoseidon0, kLoadIn}, [](const Cells& c) { return d(c, 23); }},
      {"load branch", {kPoseidon0, kLoadIn, kLoadInBranch}, [](const Cells& c) { return d(c, 201); }},
      {"invalid arm", {kPoseidon0, kInvalid[0]}, [](const Cells& c) { return d(c, 24); }},
      {"invalid arm", {kPoseidon0, kInvalid[1]}, [](const Cells& c) { return d(c, 25); }},
      {"output arm", {kPoseidon0, kDoOut}, [](const Cells& c) { return d(c, 26); }},
      {"check branch", {kPoseidon0, kDoOut, kCheck}, [](const Cells& c) { return d(c, 33, 1); }},
      {"write branch", {kPoseidon0, kDoOut, kWrite}, [](const Cells& c) { return Fp(1) - d(c, 33, 1); }},
      {"paging arm", {kPoseidon0, kPaging}, [](const Cells& c) { return d(c, 27); }},
      {"paging low three", {kPoseidon0, kPaging, 11},
       [](const Cells& c) { return d(c, 198) + d(c, 199) + d(c, 200); }},
      {"paging high three", {kPoseidon0, kPaging, 14},
       [](const Cells& c) { return Fp(1) - d(c, 198) - d(c, 199) - d(c, 200); }},
      {"paging state branch", {kPoseidon0, kPaging, 19}, [](const Cells& c) { return d(c, 198); }},
      {"paging state branch", {kPoseidon0, kPaging, 55}, [](const Cells& c) { return d(c, 199); }},
      {"paging state branch", {kPoseidon0, kPaging, 91}, [](const Cells& c) { return d(c, 200); }},
      {"paging state branch", {kPoseidon0, kPaging, 127}, [](const Cells& c) { return d(c, 201); }},
      {"paging state branch", {kPoseidon0, kPaging, 163}, [](const Cells& c) { return d(c, 202); }},
      {"paging state branch", {kPoseidon0, kPaging, 190}, [](const Cells& c) { return d(c, 203); }},
  });
}

// The load arm's last 26 items, 361 to 386, each ask one unused word-check column to be zero.
TEST(ChainTermsPoseidon0, LoadArmEnd) {
  std::vector<TermCase> t;
  for (size_t i = 0; i < 26; ++i)
    t.push_back({"unused word-check column", {kPoseidon0, kLoadIn, 361 + i}, cell(kWordCheckColumns[i])});
  expect_terms(t);
}

// The body's layout is: item 0 is the constant neg(1), items 1 to 35 are -data[29..63], and item
// 36 is D. Items 37 to 52 are the pairs data[68+9r], data[73+9r]. Items 53 to 60 are data[140+2r],
// and items 61 to 86 are the word-check columns. That gives 1+35+1+16+8+26 = 87.
TEST(ChainTermsPoseidon0, InvalidBody) {
  std::vector<BaseExpr> body = {[](const Cells&) { return neg(1); }};
  for (size_t col = 29; col <= 63; ++col) body.push_back([col](const Cells& c) { return -d(c, col); });
  body.push_back(nullptr);  // item 36, D
  for (size_t r = 0; r < 8; ++r) {
    body.push_back(cell(68 + 9 * r));
    body.push_back(cell(73 + 9 * r));
  }
  for (size_t r = 0; r < 8; ++r) body.push_back(cell(140 + 2 * r));
  for (size_t i = 0; i < 26; ++i) body.push_back(cell(kWordCheckColumns[i]));
  // Guards the layout: if any group's size changes, every later item index shifts and the paths no
  // longer line up.
  ASSERT_EQ(body.size(), 87u);
  std::vector<TermCase> t;
  std::vector<ExtTermCase> ext;
  for (size_t arm : kInvalid) {
    for (size_t j = 0; j < body.size(); ++j)
      if (body[j]) t.push_back({"invalid body", {kPoseidon0, arm, j}, body[j]});
    ext.push_back({"invalid body D", {kPoseidon0, arm, 36}, big_d});
  }
  expect_terms(t);
  expect_ext_terms(ext);
}

// The next-state items that end both branches of the output arm: an IsZero test of
// data[34]@1 with flag `flag` and inverse `flag + 1`, the state carried, D.
void next_state(std::vector<TermCase>& t, std::vector<ExtTermCase>& ext, size_t branch, size_t first, size_t flag) {
  // Items run from first to first+39. The IsZero test: if data[34]@1 is nonzero, item first+2
  // forces the flag to 0 and first+1 forces the inverse to 1/data[34]@1. If it is zero, first+1
  // forces the flag to 1 and first+3 forces the inverse to 0.
  auto at = [&t, branch](size_t item, BaseExpr e) { t.push_back({"next state", {kPoseidon0, kDoOut, branch, item}, e}); };
  at(first, [flag](const Cells& c) { return bit_check(d(c, flag)); });
  at(first + 1, [flag](const Cells& c) { return d(c, 34, 1) * d(c, flag + 1) + d(c, flag) - Fp(1); });
  at(first + 2, [flag](const Cells& c) { return d(c, 34, 1) * d(c, flag); });
  at(first + 3, [flag](const Cells& c) { return d(c, flag) * d(c, flag + 1); });
  for (size_t col = 29; col <= 34; ++col)
    at(first + 4 + col - 29, [col](const Cells& c) { return d(c, col, 1) - d(c, col); });
  // Sets data[35] from the flag. With flag 0 it is 22 + data[29]@1. With flag 1 it is 22 +
  // data[29]@1 + 26 - 26·data[29]@1 = 48 - 25·data[29]@1.
  at(first + 10, [flag](const Cells& c) {
    return Fp(22) + d(c, 29, 1) + Fp(26) * d(c, flag) - Fp(26) * d(c, flag) * d(c, 29, 1) - d(c, 35);
  });
  // Items first+11 to first+13 clear data[36..38]. The columns either side, 29..34 and 39..63,
  // must equal their values one row back.
  for (size_t col = 36; col <= 38; ++col) at(first + 11 + col - 36, [col](const Cells& c) { return -d(c, col); });
  for (size_t col = 39; col <= 63; ++col)
    at(first + 14 + col - 39, [col](const Cells& c) { return d(c, col, 1) - d(c, col); });
  ext.push_back({"next state D", {kPoseidon0, kDoOut, branch, first + 39}, big_d});
}

// Each of the eight records takes items 10r to 10r+9 and uses the nine-column group b = 68+9r and
// the pair h = 140+2r. Item 4 offsets data[b+1] by r from data[31]@1, so the records use
// consecutive values. Item 9 ties data[b+7] + 65536·data[b+8] to state element data[40+r]@1.
TEST(ChainTermsPoseidon0, OutputCheckBranch) {
  std::vector<TermCase> t;
  std::vector<ExtTermCase> ext;
  for (uint32_t r = 0; r < 8; ++r) {
    const size_t b = 68 + 9 * r, h = 140 + 2 * r;
    const std::vector<BaseExpr> rec = {
        [b](const Cells& c) { return d(c, b) + Fp(1); },
        less(b + 5, 1),
        [b](const Cells& c) { return d(c, b + 6) - Fp(2) * d(c, 0); },
        zero(),
        [b, r](const Cells& c) { return d(c, b + 1) - d(c, 31, 1) - Fp(r); },
        [b](const Cells& c) { return d(c, b + 3) - d(c, b + 7); },
        [b](const Cells& c) { return d(c, b + 4) - d(c, b + 8); },
        less(h, 1),
        [b, h](const Cells& c) { return d(c, h + 1) + d(c, b + 2) - d(c, b + 6) + Fp(1); },
        [b, r](const Cells& c) { return d(c, b + 7) + Fp(65536) * d(c, b + 8) - d(c, 40 + r, 1); },
    };
    for (size_t k = 0; k < rec.size(); ++k) t.push_back({"check record", {kPoseidon0, kDoOut, kCheck, 10 * r + k}, rec[k]});
  }
  // The check branch's next-state items fill 80 to 119, with the IsZero flag in data[196] and its
  // inverse in data[197].
  next_state(t, ext, kCheck, 80, 196);
  // Only the first 24 word-check columns fall inside the branch, at 120 to 143. The last two, 188
  // and 190, are items 279 and 280 of the output arm itself.
  for (size_t i = 0; i < 24; ++i)
    t.push_back({"unused word-check column", {kPoseidon0, kDoOut, kCheck, 120 + i}, cell(kWordCheckColumns[i])});
  t.push_back({"arm item 328", {kPoseidon0, kDoOut, 279}, cell(188)});
  t.push_back({"arm item 329", {kPoseidon0, kDoOut, 280}, cell(190)});
  expect_terms(t);
  expect_ext_terms(ext);
}

// Each record takes items 18r to 18r+17 and adds the columns q = 156+4r and s = 196+r. Item 3
// bit-checks s, and s chooses between the nested blocks at 18r+4 (s) and 18r+7 (1 - s). Null
// entries are skipped. Item 11 differs from the check branch's item 2 only by the extra -1.
TEST(ChainTermsPoseidon0, OutputWriteBranch) {
  std::vector<TermCase> t;
  std::vector<ExtTermCase> ext;
  std::vector<BlockCase> blocks;
  for (uint32_t r = 0; r < 8; ++r) {
    const size_t b = 68 + 9 * r, q = 156 + 4 * r, h = 140 + 2 * r, s = 196 + r;
    const std::vector<BaseExpr> rec = {
        less(q, 1),
        less(q + 1, 1),
        [b, r](const Cells& c) { return Fp(30720) * d(c, 40 + r, 1) - Fp(30720) * d(c, b + 7) + d(c, b + 8); },
        [s](const Cells& c) { return bit_check(d(c, s)); },
        nullptr, nullptr, nullptr, nullptr, nullptr,
        [b](const Cells& c) { return d(c, b) + Fp(1); },
        less(b + 5, 1),
        [b](const Cells& c) { return d(c, b + 6) - Fp(2) * d(c, 0) - Fp(1); },
        zero(),
        [b, r](const Cells& c) { return d(c, b + 1) - d(c, 31, 1) - Fp(r); },
        less(h, 1),
        [b, h](const Cells& c) { return d(c, h + 1) + d(c, b + 2) - d(c, b + 6) + Fp(1); },
        zero(),
        zero(),
    };
    for (size_t k = 0; k < rec.size(); ++k)
      if (rec[k]) t.push_back({"write record", {kPoseidon0, kDoOut, kWrite, 18 * r + k}, rec[k]});
    // The two blocks differ in two ways. The zero-low-half block also asks data[b+7] = 0 and
    // bounds data[q+3] + data[b+8] by 30720. The nonzero block uses 30719 instead.
    const size_t zero_low = 18 * r + 4, nonzero_low = 18 * r + 7;
    blocks.push_back({"zero low half", {kPoseidon0, kDoOut, kWrite, zero_low}, [s](const Cells& c) { return d(c, s); }});
    blocks.push_back(
        {"nonzero low half", {kPoseidon0, kDoOut, kWrite, nonzero_low}, [s](const Cells& c) { return Fp(1) - d(c, s); }});
    t.push_back({"zero low half", {kPoseidon0, kDoOut, kWrite, zero_low, 0}, cell(b + 7)});
    t.push_back({"zero low half", {kPoseidon0, kDoOut, kWrite, zero_low, 1}, less(q + 2, 1)});
    t.push_back({"zero low half", {kPoseidon0, kDoOut, kWrite, zero_low, 2},
                 [q, b](const Cells& c) { return d(c, q + 3) + d(c, b + 8) - Fp(30720); }});
    t.push_back({"nonzero low half", {kPoseidon0, kDoOut, kWrite, nonzero_low, 0}, less(q + 2, 1)});
    t.push_back({"nonzero low half", {kPoseidon0, kDoOut, kWrite, nonzero_low, 1},
                 [q, b](const Cells& c) { return d(c, q + 3) + d(c, b + 8) - Fp(30719); }});
  }
  // Same next-state layout as the check branch, here at items 144 to 183, with the IsZero flag in
  // data[204].
  next_state(t, ext, kWrite, 144, 204);
  expect_terms(t);
  expect_ext_terms(ext);
  expect_blocks(blocks);
}

// The targets of a paging state branch: t_j for data[29 + j], j = 2..10 (the others are 0).
struct PagingTargets {
  // Child index of the state branch within the paging arm. Targets t2 and t8 depend on data[196];
  // the others are constants.
  size_t index;
  BaseExpr t2;
  uint32_t t3, t4, t5, t6;
  BaseExpr t8;
  uint32_t t9, t10;
};

// Items 0 to 5 bit-check data[198..203], and item 6 makes them one-hot. Item 7 then sets data[197]
// to the index of the set bit; for example, with data[200] = 1 it gives 2·1 = 2. Items 11 and 14
// are nested blocks of three items each.
TEST(ChainTermsPoseidon0, PagingArm) {
  const size_t P = kPaging;
  std::vector<TermCase> t;
  std::vector<ExtTermCase> ext;
  for (size_t i = 0; i < 6; ++i)
    t.push_back({"paging one-hot bit", {kPoseidon0, P, i}, [i](const Cells& c) { return bit_check(d(c, 198 + i)); }});
  t.push_back({"paging one-hot", {kPoseidon0, P, 6}, [](const Cells& c) {
                 Fp s;
                 for (size_t k = 198; k <= 203; ++k) s += d(c, k);
                 return s - Fp(1);
               }});
  t.push_back({"paging index", {kPoseidon0, P, 7}, [](const Cells& c) {
                 Fp s;
                 for (uint32_t k = 1; k <= 5; ++k) s += Fp(k) * d(c, 198 + k);
                 return s - d(c, 197);
               }});
  t.push_back({"paging item 8", {kPoseidon0, P, 8}, less(156, 1)});
  t.push_back({"paging item 9", {kPoseidon0, P, 9}, less(188, 1)});
  t.push_back({"paging item 10", {kPoseidon0, P, 10},
               [](const Cells& c) { return d(c, 189) + Fp(30720) * d(c, 196) - Fp(30720) * d(c, 75); }});
  for (size_t k : {11, 14}) {
    t.push_back({"paging range", {kPoseidon0, P, k, 0}, less(157, 1)});
    t.push_back({"paging range", {kPoseidon0, P, k, 1}, less(190, 1)});
  }
  t.push_back({"paging range", {kPoseidon0, P, 11, 2}, [](const Cells& c) {
                 return d(c, 191) + Fp(30720) * d(c, 196) + Fp(3840) * d(c, 31, 1) - Fp(30720) * d(c, 76) - Fp(28544);
               }});
  t.push_back({"paging range", {kPoseidon0, P, 14, 2}, [](const Cells& c) {
                 return d(c, 191) - Fp(30720) * d(c, 196) - Fp(3840) * d(c, 31, 1) - Fp(30720) * d(c, 76) - Fp(32896);
               }});
  t.push_back({"paging flag", {kPoseidon0, P, 17}, [](const Cells& c) { return bit_check(d(c, 204)); }});
  // Gives data[204] = data[197] - (data[17]@1 + data[18] - data[17]@1·data[18]). For example,
  // data[197] = 1 with data[17]@1 = 1 and data[18] = 0 gives data[204] = 0.
  t.push_back({"paging mode", {kPoseidon0, P, 18}, [](const Cells& c) {
                 return d(c, 17, 1) * d(c, 18) - d(c, 17, 1) - d(c, 18) + d(c, 197) - d(c, 204);
               }});
  // lin(k, negk) is -(k·data[196]) - negk. konst is a term with the same value v on every row.
  auto lin = [](uint32_t k, uint32_t negk) {
    return [k, negk](const Cells& c) { return -(Fp(k) * d(c, 196)) - Fp(negk); };
  };
  auto konst = [](Fp v) { return [v](const Cells&) { return v; }; };
  // The six branch indices line up, in order, with selector columns data[198..203] in Selectors.
  // Each branch's t10 equals its position, 0 to 5.
  const PagingTargets branches[] = {
      {19, lin(8, 872415233), 1, 1, 1, 18, lin(16, 872415241), 1, 0},
      {55, lin(8, 872415233), 0, 1, 1, 18, [](const Cells& c) { return Fp(256) * d(c, 196) + Fp(939524097); }, 32, 1},
      {91, konst(neg(939524097)), 0, 0, 0, 1, konst(Fp()), 0, 2},
      {127, lin(8, 872415233), 0, 0, 2, 18, [](const Cells& c) { return Fp(256) * d(c, 196) + Fp(939524097); }, 32, 3},
      {163, lin(8, 872415233), 1, 0, 2, 18, lin(16, 872415241), 1, 4},
      {190, konst(neg(872415233)), 0, 0, 0, 5, konst(Fp()), 0, 5},
  };
  for (const PagingTargets& br : branches) {
    // There are 35 targets, for data[29..63], and every one not set below stays zero, including
    // t0, t1 and t7. Item j of a branch asks data[29+j] to equal target j, and item 35 is D.
    std::vector<BaseExpr> target(35, konst(Fp()));
    target[2] = br.t2;
    target[3] = konst(Fp(br.t3));
    target[4] = konst(Fp(br.t4));
    target[5] = konst(Fp(br.t5));
    target[6] = konst(Fp(br.t6));
    target[8] = br.t8;
    target[9] = konst(Fp(br.t9));
    target[10] = konst(Fp(br.t10));
    for (size_t j = 0; j < 35; ++j)
      t.push_back({"paging state", {kPoseidon0, P, br.index, j},
                   [e = target[j], j](const Cells& c) { return e(c) - d(c, 29 + j); }});
    ext.push_back({"paging state D", {kPoseidon0, P, br.index, 35}, big_d});
  }
  expect_terms(t);
  expect_ext_terms(ext);
}

// The arms' terms as chain part 10 forms them from the slots earlier parts leave (their values
// are in scratch_slots_terms_test.cc).
BaseExpr slot(size_t k) {
  // The term is scratch slot k as earlier chain parts leave it, not recomputed from the cells.
  return [k](const Cells& c) { return c.t(k); };
}

// Each case expects the term at its path to equal one scratch slot's value. It covers only the
// items the chain reads from slots; items with no slot are left out.
TEST(ChainTermsPoseidon0, TermsFromSlots) {
  std::vector<TermCase> t;
  std::vector<BlockCase> blocks;
  // Per record: the slots of the old-entry count, the new-entry count, the read cycle, the
  // unchanged halves, the order flag and gap, and the new value's halves as one word.
  struct RecordSlots {
    size_t old_count, new_count, read_cycle, same_low, same_high, flag, gap, word;
  };
  const RecordSlots rec[8] = {
      {561, 246, 0, 474, 475, 309, 476, 464}, {477, 478, 479, 480, 481, 482, 483, 465},
      {484, 485, 486, 487, 488, 489, 490, 466}, {436, 437, 491, 438, 492, 493, 494, 467},
      {495, 324, 496, 439, 440, 497, 498, 468}, {499, 441, 442, 444, 186, 519, 520, 521},
      {522, 445, 523, 524, 525, 526, 527, 528}, {529, 530, 531, 532, 533, 534, 535, 469},
  };
  const size_t write_cycle[8] = {576, 579, 582, 586, 590, 594, 598, 604};
  const size_t first_check[8] = {699, 578, 581, 584, 588, 592, 596, 600};
  const size_t second_check[8] = {983, 562, 179, 585, 589, 593, 597, 601};
  // flag_bit[2..7] equals paging_bits. The paging bit check on data[198+i] and the write record's
  // check on data[196+r] are the same column when r = i+2.
  const size_t flag_bit[8] = {472, 563, 473, 470, 471, 570, 433, 602};
  const size_t flag_complement[8] = {536, 565, 566, 568, 569, 571, 434, 603};
  for (size_t r = 0; r < 8; ++r) {
    const RecordSlots& k = rec[r];
    auto check = [&t, r](size_t item, BaseExpr e) {
      t.push_back({"check record from slots", {kPoseidon0, kDoOut, kCheck, 10 * r + item}, std::move(e)});
    };
    check(0, slot(k.old_count));
    check(1, slot(k.new_count));
    if (k.read_cycle != 0) check(2, slot(k.read_cycle));
    check(5, slot(k.same_low));
    check(6, slot(k.same_high));
    check(7, slot(k.flag));
    check(8, slot(k.gap));
    // Item 9 is the word slot minus state element data[40+r]@1, because the slot holds only the
    // combined halves.
    check(9, [w = k.word, r](const Cells& c) { return c.t(w) - d(c, 40 + r, 1); });
    auto write = [&t, r](size_t item, BaseExpr e) {
      t.push_back({"write record from slots", {kPoseidon0, kDoOut, kWrite, 18 * r + item}, std::move(e)});
    };
    write(0, slot(first_check[r]));
    write(1, slot(second_check[r]));
    write(3, slot(flag_bit[r]));
    write(9, slot(k.old_count));
    write(10, slot(k.new_count));
    write(11, slot(write_cycle[r]));
    write(14, slot(k.flag));
    write(15, slot(k.gap));
    blocks.push_back({"nonzero low half from slot", {kPoseidon0, kDoOut, kWrite, 18 * r + 7}, slot(flag_complement[r])});
  }
  // The state carried over, in both branches, and the invalid body's negated state.
  auto kept_slot = [](size_t col) -> size_t {
    // Columns 29..34 map to 538..543, column 39 to 544, columns 40..47 to 606..613 and columns
    // 48..63 to 545..560. For example, column 40 gives 566+40 = 606.
    if (col <= 34) return 509 + col;
    if (col == 39) return 544;
    if (col <= 47) return 566 + col;
    return 497 + col;
  };
  // Both branches share the kept-state layout, offset from their first next-state items at 80 and
  // 144.
  for (const auto& [branch, first] : {std::pair<size_t, size_t>{kCheck, 80}, {kWrite, 144}}) {
    for (size_t col = 29; col <= 34; ++col)
      t.push_back({"state kept from slots", {kPoseidon0, kDoOut, branch, first + 4 + col - 29}, slot(kept_slot(col))});
    for (size_t col = 39; col <= 63; ++col)
      t.push_back({"state kept from slots", {kPoseidon0, kDoOut, branch, first + 14 + col - 39}, slot(kept_slot(col))});
    // The cleared columns data[36..38] come from slots 447, 509 and 510, the same slots the
    // invalid body reads for items 8 to 10.
    t.push_back({"cleared from slots", {kPoseidon0, kDoOut, branch, first + 11}, slot(447)});
    t.push_back({"cleared from slots", {kPoseidon0, kDoOut, branch, first + 12}, slot(509)});
    t.push_back({"cleared from slots", {kPoseidon0, kDoOut, branch, first + 13}, slot(510)});
  }
  // Slot 472 is flag_bit[0], the bit check of data[196]. Slot 861 is the paging flag's bit check
  // of data[204], which is the write branch's IsZero flag.
  t.push_back({"IsZero flag from slot", {kPoseidon0, kDoOut, kCheck, 80}, slot(472)});
  t.push_back({"IsZero flag from slot", {kPoseidon0, kDoOut, kWrite, 144}, slot(861)});
  // Invalid-body items 1 to 35, the negated data[29..63], in column order. Items 0 and 36 are not
  // read from slots.
  const size_t negated[35] = {506, 507, 1004, 969, 970, 508, 971, 447, 509, 510, 972, 448, 449, 450, 451, 452, 453, 454,
                              455, 456, 457, 458, 459, 460, 461, 462, 463, 511, 512, 513, 514, 515, 516, 517, 518};
  for (size_t arm : kInvalid)
    for (size_t j = 1; j <= 35; ++j) t.push_back({"invalid body from slots", {kPoseidon0, arm, j}, slot(negated[j - 1])});
  // The paging arm's bit checks.
  const size_t paging_bits[6] = {473, 470, 471, 570, 433, 602};
  // Paging bit i, for data[198+i], reads the same slot as the write record with r = i+2.
  for (size_t i = 0; i < 6; ++i) t.push_back({"paging bit from slot", {kPoseidon0, kPaging, i}, slot(paging_bits[i])});
  t.push_back({"paging item 8 from slot", {kPoseidon0, kPaging, 8}, slot(699)});
  t.push_back({"paging flag from slot", {kPoseidon0, kPaging, 17}, slot(861)});
  expect_terms(t);
  expect_blocks(blocks);
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
