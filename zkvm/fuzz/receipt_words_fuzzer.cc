// Decodes arbitrary words as a receipt file; a receipt that decodes must encode and decode to
// itself and survive verification.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zkvm/codec/receipt_words.h"
#include "zkvm/fuzz/fuzz_context.h"
#include "zkvm/receipt/receipt_verify.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ornix;
  std::vector<uint32_t> words(size / 4);
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
  auto receipt = receipt_from_words(words);
  if (!receipt.ok()) {
    (void)receipt.error().debug_string();
    return 0;
  }
  auto again = receipt_from_words(receipt_to_words(*receipt));
  if (!again.ok() || !(*again == *receipt)) std::abort();
  (void)verify_receipt_integrity(*receipt, fuzz::accepting_context());
  (void)verify_receipt_with_context(*receipt, fuzz::accepting_context(), Digest::zero());
  (void)journal_decode_bytes32(receipt->journal);
  return 0;
}
