/*
 * Computes record digests by streaming a fixed-size tag digest, the child digests, the data words
 * and the child count into one SHA-256 message. tagged_fold chains such records so that a whole
 * list reduces to a single digest.
 */
#include "zkp/core/hash/tagged_struct.h"

#include "common/fatal.h"
#include "zkp/core/hash/sha256.h"
#include "zkp/core/hash/sha256_impl.h"

namespace ornix {

Digest tagged_struct(std::string_view tag, std::span<const Digest> downs,
                     std::span<const uint32_t> data) {
  // The down count is written as 16 bits; more downs would collide with fewer ones.
  if (downs.size() > 0xFFFF) fatal("tagged_struct: more than 65535 down digests");

  sha256_detail::Sha256Stream stream;
  // Hashing the tag first gives it a fixed 32 bytes in the message, whatever its length.
  const Digest tag_digest =
      sha256_hash_bytes({reinterpret_cast<const uint8_t*>(tag.data()), tag.size()});
  stream.update(tag_digest.bytes());
  for (const Digest& d : downs) stream.update(d.bytes());
  for (uint32_t w : data) {
    // The explicit shifts give little-endian bytes on any host byte order.
    const uint8_t le[4] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                           static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 24)};
    stream.update(le);
  }
  // Example: 3 downs append the bytes 03 00.
  const uint8_t count[2] = {static_cast<uint8_t>(downs.size()),
                            static_cast<uint8_t>(downs.size() >> 8)};
  stream.update(count);
  return stream.finish();
}

Digest tagged_fold(std::string_view tag, std::span<const Digest> items) {
  // An empty list returns Digest::zero() without hashing anything.
  Digest acc = Digest::zero();
  // For items [x, y]: acc = tagged_struct(tag, [y, zero]), then tagged_struct(tag, [x, acc]).
  for (size_t i = items.size(); i-- > 0;) {
    const Digest pair[2] = {items[i], acc};
    acc = tagged_struct(tag, pair, {});
  }
  return acc;
}

}  // namespace ornix
