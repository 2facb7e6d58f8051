/*
 * Tests the codec that writes receipts as a flat sequence of 32-bit words and reads them back.
 * Round trips cover every receipt kind, and fixed layouts pin the word order of fake receipts and
 * claims. Each malformed input is matched against the exact debug text of its error, so message
 * formats are part of what must stay stable. String packing, the cap on composite nesting depth
 * and the 32-byte journal decoder each get their own checks.
 */
#include "zkvm/codec/receipt_words.h"

#include <gtest/gtest.h>

#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using testing::digest_of_byte;

// Turns a decode into one comparable string: "ok" on success, otherwise the error's debug text.
std::string decode_error(std::span<const uint32_t> words) {
  auto r = receipt_from_words(words);
  return r.ok() ? "ok" : r.error().debug_string();
}

void append_digest(std::vector<uint32_t>& w, const Digest& d) { w.insert(w.end(), d.words.begin(), d.words.end()); }

// A fake receipt over a claim given by the caller's words, empty journal, zero metadata.
std::vector<uint32_t> fake_with_claim(std::vector<uint32_t> claim) {
  // 3 selects the fake receipt variant and 0 marks its claim as a value, so the caller's words are
  // read as the claim itself.
  std::vector<uint32_t> w = {3, 0};
  w.insert(w.end(), claim.begin(), claim.end());
  return w;
}

TEST(WordCodec, EveryReceiptKindRoundTrips) {
  for (const Receipt& receipt : testing::receipts_of_every_kind()) {
    std::vector<uint32_t> words = receipt_to_words(receipt);
    auto back = receipt_from_words(words);
    ASSERT_TRUE(back.ok()) << back.error().debug_string();
    EXPECT_EQ(*back, receipt);
    // Words after a complete receipt are an error, whatever they hold.
    for (const std::vector<uint32_t>& tail : {std::vector<uint32_t>{0}, std::vector<uint32_t>{7, 7, 7},
                                              std::vector<uint32_t>(1000, 0)}) {
      std::vector<uint32_t> longer = words;
      longer.insert(longer.end(), tail.begin(), tail.end());
      // The error names the word where the clean encoding ended, which equals that encoding's
      // length.
      EXPECT_EQ(decode_error(longer),
                "Custom(\"trailing data after the receipt at word " + std::to_string(words.size()) + "\")");
    }
  }
}

TEST(WordCodec, PrunedFakeReceiptIsNineteenWords) {
  const Digest c = digest_of_byte(0xC0);
  const Digest m = digest_of_byte(0x3D);
  Receipt receipt{InnerReceipt<ReceiptClaim>{FakeReceipt<ReceiptClaim>{MaybePruned<ReceiptClaim>::from_digest(c)}},
                  Journal{}, ReceiptMetadata{m}};
  // Fake variant 3, pruned marker 1, eight claim digest words, journal length 0, then eight
  // metadata words: 2 + 8 + 1 + 8 = 19.
  std::vector<uint32_t> expected = {3, 1};
  append_digest(expected, c);
  expected.push_back(0);
  append_digest(expected, m);
  ASSERT_EQ(expected.size(), 19u);
  EXPECT_EQ(receipt_to_words(receipt), expected);
}

TEST(WordCodec, ClaimLayout) {
  // pre value, post pruned, Halted(9), input absent, output present with journal {5} and an
  // empty assumption list.
  ReceiptClaim claim{testing::state_value(0x44, 1), MaybePruned<SystemState>::from_digest(digest_of_byte(2)),
                     ExitCode::halted(9), absent_input(), present_output(testing::output_with({5}))};
  std::vector<uint32_t> words;
  WordWriter w(words);
  write_receipt_claim(w, claim);
  // Pre state: value marker 0, then the state's word 0x44 and its digest.
  std::vector<uint32_t> expected = {0, 0x44};
  append_digest(expected, digest_of_byte(1));
  expected.push_back(1);
  append_digest(expected, digest_of_byte(2));
  // Halted is variant 0 with code 9. Input is value marker 0 with option None (0). Output is
  // marker 0 and Some (1), then journal marker 0, length 1 and byte 5, then assumptions marker 0
  // and count 0.
  expected.insert(expected.end(), {0, 9, 0, 0, 0, 1, 0, 1, 5, 0, 0});
  EXPECT_EQ(words, expected);

  // SessionLimit is its own variant here (the (2, 2) pair is only for digests).
  claim.exit_code = ExitCode::session_limit();
  words.clear();
  write_receipt_claim(w, claim);
  // Word 19 is the exit variant, after 10 words of pre state and 9 of pruned post.
  EXPECT_EQ(words[19], 3u);
  WordReader r(words);
  auto back = read_receipt_claim(r);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->exit_code, ExitCode::session_limit());
}

TEST(WordCodec, DecodeErrors) {
  const std::vector<uint32_t> d(8, 0);
  auto with = [](std::vector<uint32_t> a, std::vector<uint32_t> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<uint32_t> pruned_pre = with({1}, d);
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
    std::string error;
  };
  // In the claim cases, pre and post are pruned (marker 1 plus eight zero words) and exit variant
  // 2 takes no code word. The words after it are the input's and then the output's value marker
  // and option tag. A count larger than the remaining words, even 0xFFFFFFFF, fails as an
  // unexpected end.
  const std::vector<Case> cases = {
      {"empty file", {}, "DeserializeUnexpectedEnd"},
      {"inner variant 4", {4}, "Custom(\"invalid value: integer `4`, expected variant index 0 <= i < 4\")"},
      {"maybe-pruned marker 2", {3, 2}, "Custom(\"invalid value: integer `2`, expected variant index 0 <= i < 2\")"},
      {"digest cut short", {3, 1, 1, 2, 3}, "DeserializeUnexpectedEnd"},
      {"exit code variant 4",
       fake_with_claim(with(with(pruned_pre, pruned_pre), {4})),
       "Custom(\"invalid value: integer `4`, expected variant index 0 <= i < 4\")"},
      {"input of a type without values",
       fake_with_claim(with(with(pruned_pre, pruned_pre), {2, 0, 1, 0})),
       "Custom(\"invalid value: integer `0`, expected variant index 0 <= i < 0\")"},
      {"input option tag 2", fake_with_claim(with(with(pruned_pre, pruned_pre), {2, 0, 2})), "DeserializeBadOption"},
      {"output option tag 2", fake_with_claim(with(with(pruned_pre, pruned_pre), {2, 0, 0, 0, 2})),
       "DeserializeBadOption"},
      {"journal byte of 256", with(with({3, 1}, d), {2, 255, 256}),
       "Custom(\"invalid value: integer `256`, expected u8\")"},
      {"journal count beyond the input", with(with({3, 1}, d), {5, 1, 2}), "DeserializeUnexpectedEnd"},
      {"huge count in a short input", with(with({3, 1}, d), {0xFFFFFFFF, 1}), "DeserializeUnexpectedEnd"},
      {"unknown claim as a value", {0, 0, 1, 3, 0, 0}, "Custom(\"invalid value: integer `0`, expected variant index 0 <= i < 0\")"},
      {"unknown claim as a value at the end", {0, 0, 1, 3, 0}, "DeserializeUnexpectedEnd"},
      {"hashfn longer than the input", {1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x41414141},
       "DeserializeUnexpectedEnd"},
      {"hashfn not UTF-8", with(with(with({1, 0}, d), with({1}, d)), {2, 0xFFFF}), "DeserializeBadChar"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_error(c.words), c.error) << c.name;
}

TEST(WordCodec, StringsPackFourBytesToAWord) {
  std::vector<uint32_t> words;
  WordWriter(words).string("abcde");
  // The length 5 comes first. The bytes follow four to a word, low byte first, with the last word
  // zero-padded.
  EXPECT_EQ(words, (std::vector<uint32_t>{5, 0x64636261, 0x65}));
  words[2] = 0xFFFFFF65;  // padding bytes are not checked
  WordReader r(words);
  auto s = r.string();
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(*s, "abcde");
  // The reader consumes the whole padded word.
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(WordCodec, CompositeNestingIsCapped) {
  // Each level is a composite whose only assumption receipt is the next level.
  auto nested = [](size_t levels) {
    std::vector<uint32_t> w;
    // Head of each level: composite variant 0, a 0 word, then an assumption count of 1, or 0 at
    // the deepest level.
    for (size_t i = 0; i < levels; ++i) w.insert(w.end(), {0, 0, i + 1 < levels ? 1u : 0u});
    // All parameter digests come after all heads, because each composite's parameters follow its
    // assumption list, which holds the deeper levels.
    for (size_t i = 0; i < levels; ++i) w.insert(w.end(), 8, 0);  // each composite's parameters
    w.insert(w.end(), 9, 0);                                      // journal and metadata
    return w;
  };
  // Exactly kMaxCompositeNesting levels decode and one more fails. 100000 levels fail with the
  // same message, so decoding stops at the cap rather than running to the end.
  EXPECT_EQ(decode_error(nested(kMaxCompositeNesting)), "ok");
  EXPECT_EQ(decode_error(nested(kMaxCompositeNesting + 1)),
            "Custom(\"composite receipts nested more than 64 deep\")");
  EXPECT_EQ(decode_error(nested(100000)), "Custom(\"composite receipts nested more than 64 deep\")");
}

TEST(WordCodec, CustomMessagesAreQuotedAndEscaped) {
  // Quotes, backslashes and newlines inside a custom message are escaped in the debug text.
  EXPECT_EQ(WordCodecError::custom("a \"b\" \\ \n").debug_string(), "Custom(\"a \\\"b\\\" \\\\ \\n\")");
}

TEST(JournalDecode, ThirtyTwoByteValue) {
  Journal j;
  // Each of the 32 values is a little-endian 32-bit word in the journal, 128 bytes in all.
  for (uint32_t i = 0; i < 32; ++i) j.bytes.insert(j.bytes.end(), {uint8_t(i), 0, 0, 0});
  auto v = journal_decode_bytes32(j);
  ASSERT_TRUE(v.ok());
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ((*v)[i], i);

  Journal longer = j;
  longer.bytes.insert(longer.bytes.end(), {0, 1, 0, 0});  // words after the 32nd are ignored
  EXPECT_TRUE(journal_decode_bytes32(longer).ok());

  Journal odd = j;
  odd.bytes.pop_back();
  // 127 bytes is not a whole number of words, so decoding fails.
  EXPECT_FALSE(journal_decode_bytes32(odd).ok());

  Journal wide = j;
  wide.bytes[4 * 7 + 1] = 1;  // word 7 is 256 + 7
  auto e = journal_decode_bytes32(wide);
  ASSERT_FALSE(e.ok());
  // A word above 255 is rejected with the same u8 message the word codec uses.
  EXPECT_EQ(e.error().debug_string(), "Custom(\"invalid value: integer `263`, expected u8\")");

  // 124 bytes hold only 31 words.
  Journal short_journal{std::vector<uint8_t>(124, 0)};
  auto s = journal_decode_bytes32(short_journal);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().debug_string(), "DeserializeUnexpectedEnd");
}

}  // namespace
}  // namespace ornix
