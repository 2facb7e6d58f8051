/*
 * Tests the receipt byte codec. Every sample receipt kind must serialize to exactly its computed
 * size and read back equal, trailing bytes must be refused, and a reader must stop at the
 * receipt's end. Further tests check the sizes of claim and inner-receipt parts and the exact
 * error text for malformed input. bytes_of and cat build byte strings from integers of a chosen
 * width, so each case can place a variant index, count or length where the decoder reads it. The
 * later tests drive ByteWriter and ByteReader directly for durations, work nonces, nested
 * composites and field sequences.
 */
#include "zkvm/codec/receipt_bytes.h"

#include <gtest/gtest.h>

#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using testing::digest_of_byte;

template <typename T>
std::string error_text(const ByteResult<T>& r) {
  // Turns a result into "ok" or its error text, so one EXPECT_EQ can compare success and failure
  // alike.
  return r.ok() ? "ok" : r.error().to_string();
}

std::vector<uint8_t> bytes_of(std::initializer_list<uint64_t> values, size_t width) {
  std::vector<uint8_t> out;
  ByteWriter w(out);
  // Width 8 writes a u64, width 4 writes a u32, and any other width writes one byte per value,
  // truncating values to that width.
  for (uint64_t v : values) width == 8 ? w.u64(v) : width == 4 ? w.u32(uint32_t(v)) : w.u8(uint8_t(v));
  return out;
}

std::vector<uint8_t> cat(std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(ByteCodec, EveryReceiptKindRoundTripsAtItsComputedSize) {
  for (const Receipt& receipt : testing::receipts_of_every_kind()) {
    std::vector<uint8_t> bytes = serialize_receipt(receipt);
    EXPECT_EQ(bytes.size(), serialized_size_receipt(receipt));
    // No spare capacity is left, so serialize_receipt allocates exactly the receipt's size.
    EXPECT_EQ(bytes.capacity(), bytes.size());
    auto back = deserialize_receipt_from_bytes(bytes);
    ASSERT_TRUE(back.ok()) << back.error().to_string();
    EXPECT_EQ(*back, receipt);
    // Bytes after the receipt are an error, whatever they hold.
    for (const std::vector<uint8_t>& tail :
         {std::vector<uint8_t>{0}, std::vector<uint8_t>{1, 2, 3}, std::vector<uint8_t>(4000, 0)}) {
      std::vector<uint8_t> longer = bytes;
      longer.insert(longer.end(), tail.begin(), tail.end());
      // The error names the offset where the receipt ended, whatever tail follows. For example, a
      // 500-byte receipt reports byte 500.
      EXPECT_EQ(error_text(deserialize_receipt_from_bytes(longer)),
                "trailing data after the receipt at byte " + std::to_string(bytes.size()));
    }
    // A receipt inside a longer message is read from its front.
    const std::vector<uint8_t> message = cat({bytes, {9, 9}});
    ByteReader r(message);
    auto front = deserialize_receipt(r);
    ASSERT_TRUE(front.ok());
    EXPECT_EQ(*front, receipt);
    // The reader stops right after the receipt and leaves the two 9 bytes unread.
    EXPECT_EQ(r.remaining(), 2u);
  }
  for (const auto& a : testing::composite_with_assumptions().assumption_receipts) {
    // Assumption receipts are also checked alone through the inner-receipt codec, at their own
    // computed size.
    std::vector<uint8_t> bytes = serialize_inner_receipt_exact(a);
    EXPECT_EQ(bytes.size(), serialized_size_inner_receipt(a));
    ByteReader r(bytes);
    auto back = deserialize_inner_assumption_receipt(r);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, a);
  }
}

TEST(ByteCodec, SizesOfTheParts) {
  const auto pruned = [](uint8_t b) { return MaybePruned<SystemState>::from_digest(digest_of_byte(b)); };
  ReceiptClaim all_pruned{pruned(1), pruned(2), ExitCode::system_split(),
                          MaybePruned<std::optional<ClaimInput>>::from_digest(digest_of_byte(3)),
                          MaybePruned<std::optional<Output>>::from_digest(digest_of_byte(4))};
  EXPECT_EQ(serialized_size_receipt_claim(all_pruned), 148u);
  ReceiptClaim values{testing::state_value(1, 1), testing::state_value(2, 2), ExitCode::halted(0), absent_input(),
                      absent_output()};
  // Absent input and output cost 5 bytes each: a 4-byte variant index and a 1-byte option tag, as
  // the ClaimFieldErrors cases lay them out.
  EXPECT_EQ(serialized_size_receipt_claim(values), 40u + 40 + 8 + 5 + 5);
  values.output = present_output(testing::output_with(
      {1, 2, 3}, {MaybePruned<Assumption>::from_value(Assumption{}), MaybePruned<Assumption>::from_digest({})}));
  // A 3-byte journal adds 12 + 3. The list of two assumptions adds 12, then 68 for the value and
  // 36 for the pruned one (a 4-byte index and a 32-byte digest).
  EXPECT_EQ(serialized_size_receipt_claim(values), 40u + 40 + 8 + 5 + 5 + (12 + 3) + (12 + 68 + 36));

  // The three inner kinds differ in size: fake 40, Groth16 84, and succinct 215 with its hashfn
  // and two digests.
  EXPECT_EQ(serialized_size_inner_receipt(InnerReceipt<Unknown>{FakeReceipt<Unknown>{testing::unknown(1)}}), 40u);
  EXPECT_EQ(serialized_size_inner_receipt(InnerReceipt<Unknown>{testing::groth16(testing::unknown(1))}), 4u + 80);
  EXPECT_EQ(serialized_size_inner_receipt(InnerReceipt<Unknown>{testing::succinct(testing::unknown(1))}),
            4u * 3 + 7 + 32 * 2 + 132);
}

TEST(ByteCodec, EmptySequencesAreAZeroCount) {
  std::vector<uint8_t> out;
  ByteWriter w(out);
  w.bytes({});
  w.words({});
  serialize_merkle_proof(w, MerkleProof{});
  // Each empty sequence writes only its zero count, 8 bytes each for bytes and words. The empty
  // Merkle proof adds 12 zero bytes.
  EXPECT_EQ(out, std::vector<uint8_t>(8 + 8 + 4 + 8, 0));
}

TEST(ByteCodec, DecodeErrors) {
  const auto d = std::vector<uint8_t>(32, 0);
  // A composite with no segments and one fake assumption receipt, then `tail`.
  const auto fake_unknown = [&](std::vector<uint8_t> tail) {
    // bytes_of({0, 1}, 8) gives a segment count of 0 and an assumption count of 1 as u64 values.
    // The 3 is the inner variant read as fake.
    return cat({bytes_of({0}, 4), bytes_of({0, 1}, 8), bytes_of({3}, 4), tail});
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  // Each case stops the decoder at one field. The unknown claim has zero value variants, so any
  // value index fails. The huge journal count fails as end of file because only three bytes follow
  // it.
  const std::vector<Case> cases = {
      {"empty input", {}, "io error: unexpected end of file"},
      {"inner variant 4", bytes_of({4}, 4), "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {"maybe-pruned index 2", bytes_of({3, 2}, 4), "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {"unknown claim as a value", fake_unknown(bytes_of({0, 0}, 4)),
       "invalid value: integer `0`, expected variant index 0 <= i < 0"},
      {"unknown claim as a value at the end", fake_unknown(bytes_of({0}, 4)), "io error: unexpected end of file"},
      {"huge journal count", cat({bytes_of({3, 1}, 4), d, bytes_of({uint64_t{1} << 40}, 8), {1, 2, 3}}),
       "io error: unexpected end of file"},
      {"hashfn longer than the input", cat({bytes_of({1}, 4), bytes_of({0}, 8), d, bytes_of({1}, 4), d,
                                            bytes_of({100}, 8), {'a', 'b'}}),
       "io error: "},
      {"hashfn not UTF-8", cat({bytes_of({1}, 4), bytes_of({0}, 8), d, bytes_of({1}, 4), d, bytes_of({3}, 8),
                                {'a', 0xC3, 0x28}}),
       "string is not valid utf8: invalid utf-8 sequence of 1 bytes from index 1"},
      {"hashfn cut inside a character", cat({bytes_of({1}, 4), bytes_of({0}, 8), d, bytes_of({1}, 4), d,
                                             bytes_of({3}, 8), {'a', 'b', 0xE2}}),
       "string is not valid utf8: incomplete utf-8 byte sequence from index 2"},
  };
  // c.name labels whichever case fails.
  for (const Case& c : cases) EXPECT_EQ(error_text(deserialize_receipt_from_bytes(c.bytes)), c.error) << c.name;
}

TEST(ByteCodec, ClaimFieldErrors) {
  // pruned_states is two pruned states (index 1 with a zero digest each) followed by exit-code
  // variant 2. Each case appends the bytes read next.
  const auto pruned_states = cat({bytes_of({1}, 4), std::vector<uint8_t>(32, 0), bytes_of({1}, 4),
                                  std::vector<uint8_t>(32, 0), bytes_of({2}, 4)});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"exit code variant 4",
       cat({bytes_of({1}, 4), std::vector<uint8_t>(32, 0), bytes_of({1}, 4), std::vector<uint8_t>(32, 0),
            bytes_of({4}, 4)}),
       "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {"input present, four more bytes", cat({pruned_states, bytes_of({0}, 4), {1}, bytes_of({0}, 4)}),
       "invalid value: integer `0`, expected variant index 0 <= i < 0"},
      {"input present, nothing more", cat({pruned_states, bytes_of({0}, 4), {1}}), "io error: unexpected end of file"},
      {"output option tag 2", cat({pruned_states, bytes_of({0}, 4), {0}, bytes_of({0}, 4), {2}}),
       "tag for enum is not valid, found 2"},
  };
  for (const Case& c : cases) {
    ByteReader r(c.bytes);
    // The claim is read with deserialize_receipt_claim directly, so each error comes from the
    // claim fields alone.
    EXPECT_EQ(error_text(deserialize_receipt_claim(r)), c.error) << c.name;
  }
}

TEST(ByteCodec, CompositeNestingIsCapped) {
  // Each level opens variant 0 with a zero count and an assumption count of 1 (the innermost level
  // 0), so the composites nest. Zero digests, a final zero count and a digest close them.
  auto nested = [](size_t levels) {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    for (size_t i = 0; i < levels; ++i) {
      w.variant(0);
      w.count(0);
      w.count(i + 1 < levels ? 1 : 0);
    }
    for (size_t i = 0; i < levels; ++i) w.digest({});
    w.count(0);
    w.digest({});
    return out;
  };
  // Exactly kMaxCompositeNesting levels decode. One more level fails, and 50000 levels fail with
  // the same message.
  EXPECT_EQ(error_text(deserialize_receipt_from_bytes(nested(kMaxCompositeNesting))), "ok");
  EXPECT_EQ(error_text(deserialize_receipt_from_bytes(nested(kMaxCompositeNesting + 1))),
            "composite receipts nested more than 64 deep");
  EXPECT_EQ(error_text(deserialize_receipt_from_bytes(nested(50000))), "composite receipts nested more than 64 deep");
}

TEST(ByteCodec, Durations) {
  struct Case {
    uint64_t s;
    uint32_t ns;
    std::string result;
  };
  // Nanoseconds past a second carry into seconds: 5 s with 2,500,000,000 ns reads as 7 s with
  // 500,000,000 ns. At UINT64_MAX seconds any carry overflows.
  const std::vector<Case> cases = {
      {5, 2'500'000'000u, "7 500000000"},
      {UINT64_MAX, 999'999'999u, std::to_string(UINT64_MAX) + " 999999999"},
      {UINT64_MAX, 1'000'000'000u, "overflow deserializing Duration"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.u64(c.s);
    w.u32(c.ns);
    ByteReader r(bytes);
    auto d = r.duration();
    EXPECT_EQ(d.ok() ? std::to_string(d->seconds) + " " + std::to_string(d->nanos) : d.error().to_string(), c.result);
  }
}

TEST(ByteCodec, WorkNonces) {
  WkprNonce n;
  // The log is five 32-bit words. Written, it takes a 1-byte tag, an 8-byte length and 20 log
  // bytes, and job and segment take the remaining 12 of 41. The empty option adds 1 byte.
  n.log = {0x04030201, 0, 0, 0, 0xAABBCCDD};
  n.job = 0x1122334455667788;
  n.segment = 9;
  std::vector<uint8_t> bytes;
  ByteWriter w(bytes);
  w.optional_nonce(n);
  w.optional_nonce(std::nullopt);
  ASSERT_EQ(bytes.size(), 41u + 1);
  EXPECT_EQ(bytes[9], 0xAA);   // most significant byte of the log first
  EXPECT_EQ(bytes[28], 0x01);  // least significant last
  ByteReader r(bytes);
  auto a = r.optional_nonce();
  auto b = r.optional_nonce();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(**a, n);
  EXPECT_FALSE(b->has_value());

  std::vector<uint8_t> short_log;
  ByteWriter ws(short_log);
  ws.option_tag(true);
  // A 19-byte log is refused for its length, since a log must be exactly 160 bits.
  ws.bytes(std::vector<uint8_t>(19, 0));
  ByteReader rs(short_log);
  EXPECT_EQ(error_text(rs.optional_nonce()), "invalid length 19, expected 160 bits of binary data in big endian order");

  // The bytes are tag 1 and length 20, but only two log bytes follow, so the read runs out.
  std::vector<uint8_t> cut = {1, 20, 0, 0, 0, 0, 0, 0, 0, 1, 2};
  ByteReader rc(cut);
  EXPECT_EQ(error_text(rc.optional_nonce()), "io error: ");
}

TEST(ByteCodec, FieldSequences) {
  std::vector<uint8_t> bytes;
  ByteWriter w(bytes);
  w.u32(7);
  w.u64(8);
  ByteReader r(bytes);
  // The sequence is declared with two fields, so a third read fails with the given description and
  // length 2.
  FieldSeq seq(r, 2, "struct Pair with 2 elements");
  EXPECT_EQ(*seq.seq_next_u32(), 7u);
  EXPECT_EQ(*seq.seq_next_u64(), 8u);
  EXPECT_EQ(error_text(seq.seq_next_u32()), "invalid length 2, expected struct Pair with 2 elements");
}

}  // namespace
}  // namespace ornix
