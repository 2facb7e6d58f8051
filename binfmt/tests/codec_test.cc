// Digest text forms and word codecs, system state, work nonces.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "binfmt/decode_error.h"
#include "binfmt/digest_codec.h"
#include "binfmt/system_state.h"
#include "binfmt/wkpr_nonce.h"
#include "zkp/core/hash/sha256.h"
#include "zkp/core/hash/tagged_struct.h"

namespace ornix {
namespace {

// Fills digest words from the front. Words not listed keep their default, which the hex test below
// shows to be zero.
Digest digest_of(std::initializer_list<uint32_t> w) {
  Digest d;
  size_t i = 0;
  for (uint32_t x : w) d.words[i++] = x;
  return d;
}

// Word 1 prints as "01000000", so the hex shows each word's bytes low byte first. The stream's
// width and fill settings have no effect on the output.
TEST(DigestText, DisplayIsLittleEndianBytesAndIgnoresWidth) {
  const Digest d = digest_of({1});
  const std::string hex = "01000000" + std::string(56, '0');
  EXPECT_EQ(d.to_hex(), hex);
  EXPECT_EQ(d.debug_string(), "Digest(" + hex + ")");
  std::ostringstream os;
  os.width(100);
  os.fill('*');
  os << d << "|";
  EXPECT_EQ(os.str(), hex + "|");
}

// Only exactly eight words make a Digest. Seven, nine or zero words come back as the same vector,
// unchanged.
TEST(DigestFromWords, OnlyEightWordsMakeADigest) {
  const std::vector<uint32_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
  auto r = digest_from_words(eight);
  ASSERT_TRUE(std::holds_alternative<Digest>(r));
  EXPECT_EQ(std::get<Digest>(r), digest_of({1, 2, 3, 4, 5, 6, 7, 8}));
  for (std::vector<uint32_t> v : {std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7},
                                  std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}, std::vector<uint32_t>{}}) {
    auto bad = digest_from_words(v);
    ASSERT_TRUE(std::holds_alternative<std::vector<uint32_t>>(bad));
    EXPECT_EQ(std::get<std::vector<uint32_t>>(bad), v);
  }
}

// to_result turns a decode error into a failed Result whose message is the error's text.
TEST(DecodeError, TextsAndNames) {
  EXPECT_EQ(decode_error_text(DecodeError::EndOfStream), "end of stream reached when more data was expected");
  EXPECT_EQ(decode_error_text(DecodeError::OutOfRange), "value outside of expected range");
  EXPECT_EQ(decode_error_name(DecodeError::EndOfStream), "EndOfStream");
  EXPECT_EQ(decode_error_name(DecodeError::OutOfRange), "OutOfRange");
  DecodeResult<int> r = DecodeError::OutOfRange;
  auto as_result = std::move(r).to_result();
  ASSERT_FALSE(as_result.ok());
  EXPECT_EQ(as_result.error().message(), "value outside of expected range");
}

// 0x10000 in word 0 encodes as half-words 0 and 1. These are appended after the 7 already present,
// giving 17 words with the 1 at index 2.
TEST(DigestHalfwords, EncodeWritesLowThenHigh) {
  std::vector<uint32_t> out = {7};  // appended to, not replaced
  digest_encode_halfwords(digest_of({0x10000}), out);
  std::vector<uint32_t> expect(17, 0);
  expect[0] = 7;
  expect[2] = 1;
  EXPECT_EQ(out, expect);

  out.clear();
  // 0xAAAABBBB gives 0xBBBB and then 0xAAAA, and word 7 fills indices 14 and 15.
  digest_encode_halfwords(digest_of({0xAAAABBBB, 0, 0, 0, 0, 0, 0, 0xFFFFFFFF}), out);
  ASSERT_EQ(out.size(), 16u);
  EXPECT_EQ(out[0], 0xBBBBu);
  EXPECT_EQ(out[1], 0xAAAAu);
  EXPECT_EQ(out[14], 0xFFFFu);
  EXPECT_EQ(out[15], 0xFFFFu);
}

// Both the all-zero digest and one with extreme half-words decode back exactly. The decoder takes
// exactly 16 words and leaves the marker behind them.
TEST(DigestHalfwords, RoundTripRemovesSixteenWords) {
  for (const Digest& d : {Digest{}, digest_of({0xFFFFFFFF, 0x12345678, 0x80000000, 1, 0xFFFF, 0x10000, 0x78000001, 9})}) {
    std::vector<uint32_t> words;
    digest_encode_halfwords(d, words);
    words.push_back(0xDEAD);  // the word behind stays
    WordQueue q(words);
    auto r = digest_decode_halfwords(q);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), d);
    EXPECT_EQ(q.to_vector(), std::vector<uint32_t>{0xDEAD});
  }
}

TEST(DigestHalfwords, DecodeFailuresLeaveTheQueueAsSpecified) {
  // Fewer than 16 words: EndOfStream, nothing removed.
  WordQueue short_q(std::vector<uint32_t>(15, 1));
  auto r = digest_decode_halfwords(short_q);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), DecodeError::EndOfStream);
  EXPECT_EQ(short_q.size(), 15u);

  // 0xFFFF is a half-word; 0x10000 at any position is out of range and takes all 16 words.
  std::vector<uint32_t> max(16, 0xFFFF);
  WordQueue max_q(max);
  auto ok = digest_decode_halfwords(max_q);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value(), digest_of({~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u}));
  // Each of the 16 positions is tried in turn. The 17th word, 42, must remain in the queue every
  // time.
  for (size_t pos = 0; pos < 16; ++pos) {
    std::vector<uint32_t> w(17, 0);
    w[pos] = 0x10000;
    w[16] = 42;
    WordQueue q(w);
    auto bad = digest_decode_halfwords(q);
    ASSERT_FALSE(bad.ok()) << pos;
    EXPECT_EQ(bad.error(), DecodeError::OutOfRange);
    EXPECT_EQ(q.to_vector(), std::vector<uint32_t>{42}) << pos;
  }
}

// Pushing and then popping ten words first moves the queue's front, so the digest words are read
// after the front has advanced.
TEST(DigestHalfwords, DecodesAcrossTheRingBufferWrap) {
  WordQueue q;
  for (int i = 0; i < 10; ++i) q.push_back(0);
  q.pop_front(10);
  const Digest d = digest_of({0x00020001, 0x00040003, 0x00060005, 0x00080007, 0x000A0009, 0x000C000B, 0x000E000D, 0x0010000F});
  std::vector<uint32_t> words;
  digest_encode_halfwords(d, words);
  for (uint32_t w : words) q.push_back(w);
  auto r = digest_decode_halfwords(q);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), d);
  EXPECT_TRUE(q.empty());
}

// pc 0x80402010 encodes as the bytes 0x10, 0x20, 0x40, 0x80. Root word 0x00020001 gives 1 and 2.
// Word 7, 0xFFFF0000, ends the encoding with 0 and 0xFFFF at index 19.
TEST(SystemStateCodec, EncodeLayoutAndRoundTrip) {
  const SystemState s{0x80402010, digest_of({0x00020001, 0, 0, 0, 0, 0, 0, 0xFFFF0000})};
  std::vector<uint32_t> out;
  s.encode(out);
  ASSERT_EQ(out.size(), SystemState::kEncodedWords);
  EXPECT_EQ((std::vector<uint32_t>(out.begin(), out.begin() + 6)),
            (std::vector<uint32_t>{0x10, 0x20, 0x40, 0x80, 1, 2}));
  EXPECT_EQ(out[19], 0xFFFFu);
  WordQueue q(out);
  auto r = SystemState::decode(q);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), s);
  EXPECT_TRUE(q.empty());
}

TEST(SystemStateCodec, DecodeCases) {
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
    bool ok;
    DecodeError error;
    size_t left;  // words in the queue afterwards
    uint32_t pc;
  };
  std::vector<uint32_t> twenty(20, 0);
  std::vector<uint32_t> high_bits = twenty;
  high_bits[0] = 0x1FF;  // only the low byte counts
  high_bits[3] = 0xABCD12;
  std::vector<uint32_t> bad_root = twenty;
  bad_root[10] = 0x10000;
  // "nineteen words" loses its 4 pc words and then fails on the root with the 15 words left
  // untouched. In high_bits, 0x1FF contributes 0xFF and 0xABCD12 contributes 0x12 as the top byte,
  // giving 0x120000FF. In bad_root, index 10 is root half-word 6, and all 20 words are removed.
  // The error field is not checked for the case that succeeds.
  const Case cases[] = {
      {"three words", {1, 2, 3}, false, DecodeError::EndOfStream, 3, 0},
      {"nineteen words", std::vector<uint32_t>(19, 0), false, DecodeError::EndOfStream, 15, 0},
      {"pc bytes take the low 8 bits", high_bits, true, DecodeError::EndOfStream, 0, 0x120000FF},
      {"root half-word out of range", bad_root, false, DecodeError::OutOfRange, 0, 0},
  };
  for (const Case& c : cases) {
    WordQueue q(c.words);
    auto r = SystemState::decode(q);
    EXPECT_EQ(r.ok(), c.ok) << c.name;
    if (r.ok()) {
      EXPECT_EQ(r.value().pc, c.pc) << c.name;
    } else {
      EXPECT_EQ(r.error(), c.error) << c.name;
    }
    EXPECT_EQ(q.size(), c.left) << c.name;
  }
}

// A pc that differs by one must change the digest.
TEST(SystemStateDigest, IsTheTaggedStructOfRootAndPc) {
  const SystemState s{0x1234, digest_of({9, 8, 7})};
  const Digest downs[] = {s.merkle_root};
  const uint32_t data[] = {0x1234};
  EXPECT_EQ(s.digest(), tagged_struct("ornix.SystemState", downs, data));
  EXPECT_NE(s.digest(), (SystemState{0x1235, s.merkle_root}.digest()));
}

// Half-word k is 0x0100 + k. segment is h1:h0 = 0x01010100, job is h5 down to h2, and log packs
// h6..h15 into five words, each with the high half-word on top. debug_string prints the log words
// as one hex number, last word first with the leading zero dropped, and prints job and segment in
// decimal.
TEST(WkprNonce, DecodeSplitsTheHalfWords) {
  std::vector<uint32_t> w(17);
  for (uint32_t k = 0; k < 16; ++k) w[k] = 0x0100 + k;  // h_k = 0x01kk
  w[16] = 77;
  WordQueue q(w);
  auto r = wkpr_value_decode(q);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->segment, 0x01010100u);
  EXPECT_EQ(r->job, 0x0105010401030102ull);
  EXPECT_EQ(r->log, (std::array<uint32_t, 5>{0x01070106, 0x01090108, 0x010B010A, 0x010D010C, 0x010F010E}));
  EXPECT_EQ(q.to_vector(), std::vector<uint32_t>{77});
  EXPECT_EQ(r->debug_string(),
            "WkprNonce { log: 0x10f010e010d010c010b010a0109010801070106, job: 73466085629952258, segment: 16843008 }");
}

// With 15 words nothing is removed. An out-of-range last half-word still takes all 16 words. A
// default nonce prints all of its fields as zero.
TEST(WkprNonce, DecodeFailures) {
  WordQueue short_q(std::vector<uint32_t>(15, 0));
  auto a = wkpr_value_decode(short_q);
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error(), DecodeError::EndOfStream);
  EXPECT_EQ(short_q.size(), 15u);

  std::vector<uint32_t> w(16, 0);
  w[15] = 0x10000;
  WordQueue q(w);
  auto b = wkpr_value_decode(q);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error(), DecodeError::OutOfRange);
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(WkprNonce{}.debug_string(), "WkprNonce { log: 0x0, job: 0, segment: 0 }");
}

}  // namespace
}  // namespace ornix
