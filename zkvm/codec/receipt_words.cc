/*
 * Binds the shared receipt schema to the word codec and exposes receipt, claim and inner-receipt
 * encoding as thin wrappers over receipt_schema. A whole-receipt decode must consume every word it
 * is given. Journal decoding packs the journal's bytes into little-endian words and then reads a
 * 32-entry byte array from those words.
 */
#include "zkvm/codec/receipt_words.h"

#include "zkvm/codec/receipt_schema.h"

namespace ornix {

// Gives receipt_schema, for WordReader, its result type, the two error builders it needs and the
// number of words each fixed-size item takes.
template <>
struct receipt_schema::ReceiptCodec<WordReader> {
  template <typename T>
  using Result = WordResult<T>;
  static WordCodecError message(std::string text) { return WordCodecError::custom(std::move(text)); }
  static WordCodecError end() { return WordCodecError::unexpected_end(); }
  // Words taken by a variant index, a count, a u32, an option tag and a digest.
  static constexpr size_t kVariant = 1, kCount = 1, kU32 = 1, kTag = 1, kDigest = 8;
};

void write_receipt_claim(WordWriter& w, const ReceiptClaim& c) { receipt_schema::write_claim(w, c); }

WordResult<ReceiptClaim> read_receipt_claim(WordReader& r) { return receipt_schema::read_claim(r); }

void write_inner_receipt(WordWriter& w, const InnerReceipt<ReceiptClaim>& inner) {
  receipt_schema::write_inner(w, inner);
}
void write_inner_receipt(WordWriter& w, const InnerReceipt<Unknown>& inner) { receipt_schema::write_inner(w, inner); }

std::vector<uint32_t> receipt_to_words(const Receipt& receipt) {
  std::vector<uint32_t> out;
  // This is only a starting capacity; the vector grows past it if the receipt needs more.
  out.reserve(408);
  WordWriter w(out);
  receipt_schema::write_receipt(w, receipt);
  return out;
}

WordResult<Receipt> receipt_from_words(std::span<const uint32_t> words) {
  WordReader r(words);
  auto receipt = receipt_schema::read_receipt(r);
  // Only a successful read is checked for leftovers. The word index is the count of words
  // consumed: 410 words with a 408-word receipt leave 2, so the message names word 408.
  if (receipt && r.remaining() != 0)
    return WordCodecError::custom("trailing data after the receipt at word " +
                                  std::to_string(words.size() - r.remaining()));
  return receipt;
}

WordResult<std::array<uint8_t, 32>> journal_decode_bytes32(const Journal& journal) {
  const auto& b = journal.bytes;
  // A 6-byte journal stops here, since 6 % 4 is 2.
  if (b.size() % 4 != 0)
    return WordCodecError::custom("invalid value: journal of " + std::to_string(b.size()) +
                                  " bytes, expected a whole number of 32-bit words");
  std::vector<uint32_t> words(b.size() / 4);
  // Bytes 01 02 03 04 become the word 0x04030201.
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
               uint32_t(b[4 * i + 3]) << 24;
  WordReader r(words);
  // Each word must be at most 0xFF or byte() fails with the Custom "u8" error. Fewer than 32 words
  // fail with DeserializeUnexpectedEnd.
  return r.byte_array<32>();
}

}  // namespace ornix
