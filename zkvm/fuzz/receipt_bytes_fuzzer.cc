// Decodes arbitrary bytes as a receipt and as an actor reply body; a receipt that decodes must
// encode at its computed size and decode to itself, and survive verification.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "zkvm/codec/receipt_bytes.h"
#include "zkvm/codec/rpc_bytes.h"
#include "zkvm/fuzz/fuzz_context.h"
#include "zkvm/receipt/receipt_verify.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ornix;
  const std::span<const uint8_t> bytes(data, size);
  if (auto reply = deserialize_rpc_reply(bytes); reply.ok()) (void)rpc_reply_result(std::move(reply).value());

  auto receipt = deserialize_receipt_from_bytes(bytes);
  if (!receipt.ok()) {
    (void)receipt.error().to_string();
    return 0;
  }
  const std::vector<uint8_t> encoded = serialize_receipt(*receipt);
  if (encoded.size() != serialized_size_receipt(*receipt)) std::abort();
  auto again = deserialize_receipt_from_bytes(encoded);
  if (!again.ok() || !(*again == *receipt)) std::abort();
  (void)verify_receipt_integrity(*receipt, fuzz::accepting_context());
  (void)verify_receipt_with_context(*receipt, fuzz::accepting_context(), Digest::zero());
  return 0;
}
