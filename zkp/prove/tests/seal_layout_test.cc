// Seal lengths and FRI shapes by po2, against the figures of the three circuits.
#include "zkp/prove/seal_layout.h"

#include <gtest/gtest.h>

namespace ornix {
namespace {

TEST(SealLayoutTest, FriRoundsAndFinalDegreeByPo2) {
  struct Case {
    size_t po2, rounds, final_degree;
  };
  for (const Case& c : {Case{4, 0, 16}, Case{8, 0, 256}, Case{9, 1, 32}, Case{12, 1, 256}, Case{13, 2, 32},
                        Case{16, 2, 256}, Case{17, 3, 32}, Case{20, 3, 256}, Case{21, 4, 32}, Case{24, 4, 256}}) {
    SealLayout l = seal_layout(1, 1, {1, 1, 1}, c.po2);
    EXPECT_EQ(l.fri_rounds, c.rounds) << c.po2;
    EXPECT_EQ(fri_round_count(c.po2), c.rounds) << c.po2;
    EXPECT_EQ(l.final_degree, c.final_degree) << c.po2;
  }
}

size_t query_block(const SealLayout& l) {
  size_t words = 0;
  for (const SealSection& s : l.sections)
    if (s.name.rfind("q0/", 0) == 0) words += s.size;
  return words;
}

TEST(SealLayoutTest, KnownCircuitSealLengths) {
  // RV32IM at po2 20: version word, 90 globals and po2; 790 taps; widths 103, 1, 211.
  SealLayout rv = seal_layout(92, 790, {103, 1, 211}, 20);
  EXPECT_EQ(rv.total, 70282u);
  EXPECT_EQ(query_block(rv), 1283u);
  // Recursion at po2 18: 32 outputs and po2; 643 taps; widths 12, 23, 128.
  SealLayout rec = seal_layout(33, 643, {12, 23, 128}, 18);
  EXPECT_EQ(rec.total, 55667u);
  EXPECT_EQ(query_block(rec), 1019u);
}

TEST(SealLayoutTest, SectionsCoverTheSealInOrder) {
  SealLayout l = seal_layout(4, 17, {2, 3, 5}, 13);
  size_t at = 0;
  for (const SealSection& s : l.sections) {
    EXPECT_EQ(s.begin, at) << s.name;
    at += s.size;
  }
  EXPECT_EQ(at, l.total);
  EXPECT_EQ(l.sections[1].name, "top/code");
  EXPECT_EQ(l.sections[3].name, "top/accum");
  EXPECT_EQ(l.sections.back().name, "q49/fri1/path");
}

}  // namespace
}  // namespace ornix
