// The container's "input.json" rendering of a seal.
#include <gtest/gtest.h>

#include <algorithm>

#include "groth16/src/prove/seal_element_kinds.h"
#include "groth16/src/prove/seal_to_json.h"

namespace ornix::groth16 {
namespace {

TEST(SealElementKinds, CountsAndRuns) {
  // 21475 word elements plus 4274 digest elements of eight words each give 21475 + 34192 = 55667
  // seal words in 25749 elements.
  const size_t words = std::count(SEAL_ELEMENT_KINDS.begin(), SEAL_ELEMENT_KINDS.end(), SealElementKind::kWord);
  EXPECT_EQ(words, 21'475u);
  EXPECT_EQ(SEAL_ELEMENT_KINDS.size() - words, 4'274u);
  // The head's runs: 33 words, then 128 digests.
  EXPECT_EQ(SEAL_ELEMENT_KINDS[32], SealElementKind::kWord);
  EXPECT_EQ(SEAL_ELEMENT_KINDS[33], SealElementKind::kDigest);
  EXPECT_EQ(SEAL_ELEMENT_KINDS[160], SealElementKind::kDigest);
  EXPECT_EQ(SEAL_ELEMENT_KINDS[161], SealElementKind::kWord);
  EXPECT_EQ(SEAL_ELEMENT_KINDS.back(), SealElementKind::kDigest);
}

TEST(SealToJson, DecimalTexts) {
  struct Case {
    std::array<uint32_t, 8> digest;
    const char* decimal;
  };
  // Digest words are little-endian, with word i weighing 2^(32i). So word 1 alone gives 2^32, word
  // 6 alone gives 2^192 and word 7 alone gives 2^224.
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, "0"},
      {{5, 0, 0, 0, 0, 0, 0, 0}, "5"},
      {{0, 1, 0, 0, 0, 0, 0, 0}, "4294967296"},
      {{0, 0, 0, 0, 0, 0, 0, 1}, "26959946667150639794667015087019630673637144422540572481103610249216"},
      {{0xf0000000, 0x43e1f593, 0x79b97091, 0x2833e848, 0x8181585d, 0xb85045b6, 0xe131a029, 0x30644e72},
       "21888242871839275222246405745257275088548364400416034343698204186575808495616"},
      {{0, 0, 0, 0, 0, 0, 1, 0}, "6277101735386680763835789423207666416102355444464034512896"},
  };
  for (const Case& c : cases) EXPECT_EQ(digest_to_decimal(c.digest), c.decimal);
  EXPECT_EQ(word_to_decimal(0), "0");
  EXPECT_EQ(word_to_decimal(1), "943718400");
  EXPECT_EQ(word_to_decimal(0x78000001), "0");  // reduces to p, which is zero
  // The rule for any word is to multiply by 943718400 and reduce modulo 0x78000001, so 1 gives
  // 943718400.
  EXPECT_EQ(word_to_decimal(0xffffffff), std::to_string((uint64_t(0xffffffff) * 943718400ULL) % 0x78000001));
}

TEST(SealToJson, WholeSeal) {
  std::vector<uint32_t> words(kSealWords, 0);
  words[0] = 1;       // a word element
  words[33] = 5;      // the first digest element: words 33 to 40
  words[41 + 1] = 1;  // the second digest: 2^32
  // Element and word indexes part after 33: element 33 takes words 33 to 40 and element 34 starts
  // at word 41, so words[42] is word 1 of that digest.
  const auto json = seal_to_json(words);
  ASSERT_TRUE(json.ok()) << json.error().to_string();
  const std::string& t = json.value();
  const std::string header = "{\n  \"iop\" : [\n";
  ASSERT_TRUE(t.starts_with(header + "    \"943718400\"\n,\n    \"0\"\n,\n"));
  EXPECT_TRUE(t.ends_with("\"0\"\n  ]\n}"));
  // The count is two header lines, one line per element, 25748 "," separator lines and the closing
  // "  ]" line; the final "}" has no newline.
  EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 2 + 2 * 25'749 - 1 + 1);
  size_t elements = 0;
  for (size_t at = t.find("    \""); at != std::string::npos; at = t.find("    \"", at + 1)) ++elements;
  EXPECT_EQ(elements, 25'749u);
  // Element 33 is the first digest.
  size_t line_start = header.size();
  // Skipping 33 separators lands on the line of element 33.
  for (int i = 0; i < 33; ++i) line_start = t.find(",\n", line_start) + 2;
  EXPECT_EQ(t.substr(line_start, 9), "    \"5\"\n,");
  line_start = t.find(",\n", line_start) + 2;
  EXPECT_EQ(t.substr(line_start, 18), "    \"4294967296\"\n,");
}

TEST(SealToJson, Refusals) {
  // Any length other than kSealWords is refused, the empty vector included.
  EXPECT_FALSE(seal_to_json(std::vector<uint32_t>(kSealWords - 1, 0)).ok());
  EXPECT_FALSE(seal_to_json({}).ok());
  std::vector<uint32_t> words(kSealWords, 0);
  std::fill(words.begin() + 33, words.begin() + 41, 0xffffffff);  // a digest element of 2^256 - 1
  const auto refused = seal_to_json(words);
  ASSERT_FALSE(refused.ok());
  // The message names the word that starts the refused digest element.
  EXPECT_EQ(refused.error().message(), "seal word 33 starts a digest element that is no BN254 scalar");
}

}  // namespace
}  // namespace ornix::groth16
