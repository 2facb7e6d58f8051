/*
 * Checks that a receipt claim encodes to exactly kClaimWords words and decodes back. Pre and post
 * must be full values to encode, while input and output decode as pruned digests whose claim
 * digest still matches. The tests fix several positions: words 16 to 19 hold the pre pc one byte
 * per word, low byte first, and words 56 and 57 hold the exit code's system and user words.
 * Decoding reads from a WordQueue and leaves any later words queued. It fails on too few words, an
 * out-of-range first word, or an exit pair with no kind.
 */
#include "zkvm/claim/claim_words.h"

#include <gtest/gtest.h>

#include "binfmt/digest_codec.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using testing::digest_of_byte;

// The user exit code 0x10001 is wider than 16 bits, so the tests can check that word 57 stores it
// whole.
ReceiptClaim sample() {
  return ReceiptClaim{testing::state_value(0x12345678, 1), testing::state_value(0xC0, 2), ExitCode::halted(0x10001),
                      absent_input(), present_output(testing::output_with({1, 2}))};
}

TEST(ClaimWords, EncodesSeventyFourWordsAndDecodesThemBack) {
  const ReceiptClaim claim = sample();
  std::vector<uint32_t> words;
  ASSERT_TRUE(encode_claim_to_words(claim, words).ok());
  ASSERT_EQ(words.size(), kClaimWords);
  // 0x12345678 is stored as 0x78, 0x56, 0x34, 0x12, one byte per word with the low byte first.
  EXPECT_EQ(std::vector<uint32_t>(words.begin() + 16, words.begin() + 20), (std::vector<uint32_t>{0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(words[56], 0u);
  EXPECT_EQ(words[57], 0x10001u);
  // No word exceeds 0x10001, the user exit code being the widest word here.
  for (uint32_t w : words) EXPECT_LE(w, 0x10001u);

  // The extra word 99 checks that decoding consumes exactly the claim's words.
  words.push_back(99);
  WordQueue q(words);
  auto back = decode_claim_from_words(q);
  ASSERT_TRUE(back.ok()) << back.error().debug_string();
  EXPECT_EQ(q.size(), 1u);  // later words stay queued
  EXPECT_EQ(back->pre, claim.pre);
  EXPECT_EQ(back->post, claim.post);
  EXPECT_EQ(back->exit_code, claim.exit_code);
  // Input and output come back pruned. The absent input becomes the zero digest and the output
  // becomes its digest, so the claim digest on the next lines matches.
  EXPECT_EQ(back->input, (MaybePruned<std::optional<ClaimInput>>::from_digest(Digest::zero())));
  EXPECT_EQ(back->output, (MaybePruned<std::optional<Output>>::from_digest(digest_of(claim.output))));
  EXPECT_EQ(digest_of(*back), digest_of(claim));
}

TEST(ClaimWords, PrunedStatesCannotBeEncoded) {
  ReceiptClaim claim = sample();
  claim.post = MaybePruned<SystemState>::from_digest(digest_of_byte(7));
  std::vector<uint32_t> words;
  auto r = encode_claim_to_words(claim, words);
  ASSERT_FALSE(r.ok());
  // The error carries the pruned post state's stored digest.
  EXPECT_EQ(r.error(), PrunedValueError{digest_of_byte(7)});

  std::vector<Fp> input;
  auto pruned = append_claim_as_program_input(MaybePruned<ReceiptClaim>::from_digest(digest_of_byte(8)), input);
  ASSERT_FALSE(pruned.ok());
  EXPECT_EQ(pruned.error(), PrunedValueError{digest_of_byte(8)});
  // The failed call above left input empty, because after this call the size is exactly
  // kClaimWords.
  ASSERT_TRUE(append_claim_as_program_input(MaybePruned<ReceiptClaim>::from_value(sample()), input).ok());
  ASSERT_EQ(input.size(), kClaimWords);
  EXPECT_EQ(input[57], Fp(0x10001));
}

TEST(ClaimWords, DecodeErrors) {
  std::vector<uint32_t> good;
  ASSERT_TRUE(encode_claim_to_words(sample(), good).ok());
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
    std::string debug;
    std::string message;
  };
  // edit copies good and changes one word, so each case differs from a valid encoding in one
  // place.
  auto edit = [&](size_t i, uint32_t v) {
    auto w = good;
    w[i] = v;
    return w;
  };
  auto exits = [&](uint32_t system, uint32_t user) {
    auto w = edit(56, system);
    w[57] = user;
    return w;
  };
  // Dropping the last word gives EndOfStream. Word 0 at 0x10000 is out of half-word range. System
  // word 3 gives the exit code error, wrapped in Decode's debug form.
  const std::vector<Case> cases = {
      {"73 words", std::vector<uint32_t>(good.begin(), good.end() - 1), "Decode(EndOfStream)",
       "end of stream reached when more data was expected"},
      {"first half-word too large", edit(0, 0x10000), "Decode(OutOfRange)", "value outside of expected range"},
      {"exit pair (3, 0)", exits(3, 0), "InvalidExitCode(InvalidExitCodeError(3, 0))", "invalid exit code pair (3, 0)"},
  };
  for (const Case& c : cases) {
    WordQueue q(c.words);
    auto r = decode_claim_from_words(q);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().debug_string(), c.debug) << c.name;
    EXPECT_EQ(r.error().message(), c.message) << c.name;
  }
  // The pair (2, 5) decodes as system_split, since the user word is not checked for system word 2.
  WordQueue split(exits(2, 5));
  auto r = decode_claim_from_words(split);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->exit_code, ExitCode::system_split());
  // Word 16 holds 0x1FF, which does not fit in a byte, yet decoding still succeeds. Only the pc's
  // low byte, 0xFF, is asserted.
  WordQueue wide_pc(edit(16, 0x1FF));
  auto pc = decode_claim_from_words(wide_pc);
  ASSERT_TRUE(pc.ok());
  EXPECT_EQ(pc->pre.value_if()->pc & 0xFF, 0xFFu);
}

}  // namespace
}  // namespace ornix
