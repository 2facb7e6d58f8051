// Receipts in the word codec: the layout of the receipt file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "zkvm/codec/word_codec.h"
#include "zkvm/receipt/receipt.h"

namespace ornix {

// The words of a receipt; the vector starts with room for 408 words.
std::vector<uint32_t> receipt_to_words(const Receipt& receipt);
// Reads a receipt that takes up all of `words`: words after it are an error (Custom, "trailing
// data after the receipt at word N"), so nothing in a receipt file goes unread. Composite receipts nested deeper than
// kMaxCompositeNesting are refused.
WordResult<Receipt> receipt_from_words(std::span<const uint32_t> words);

// The journal as 32 byte-valued words (read as little-endian words); its length must be a
// multiple of 4 and words after the 32nd are ignored.
WordResult<std::array<uint8_t, 32>> journal_decode_bytes32(const Journal& journal);

// The parts, for callers that embed them in other word streams.
void write_receipt_claim(WordWriter& w, const ReceiptClaim& claim);
WordResult<ReceiptClaim> read_receipt_claim(WordReader& r);
void write_inner_receipt(WordWriter& w, const InnerReceipt<ReceiptClaim>& inner);
void write_inner_receipt(WordWriter& w, const InnerReceipt<Unknown>& inner);

}  // namespace ornix
