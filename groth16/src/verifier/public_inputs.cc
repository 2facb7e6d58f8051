/*
 * Turns digests into BN254 scalars for the public inputs. Each half, or the whole id, is reversed
 * and written as hexadecimal. u256_from_hex reads it back as a zero-padded big-endian value, and
 * scalar_from_be_bytes checks it against r.
 */
#include "groth16/src/verifier/public_inputs.h"

#include <algorithm>

#include "groth16/src/types/point_decode.h"

namespace ornix::groth16 {
namespace {

// Bytes as lower-case hexadecimal digits, in the order given.
std::string hex_of(std::span<const uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

}  // namespace

Result<bn254::Fr> scalar_from_be_bytes(const Bytes& value) {
  // Bytes past the first 32 are ignored.
  if (value.size() < 32) return short_buffer_error();
  std::array<uint8_t, 32> le;
  // Fr reads little-endian, so the big-endian value is reversed; a value not below r gives no
  // scalar.
  std::reverse_copy(value.begin(), value.begin() + 32, le.begin());
  auto v = bn254::Fr::from_le_bytes(le);
  if (!v) return invalid_data_error();
  return *v;
}

Result<std::pair<bn254::Fr, bn254::Fr>> digest_to_scalar_pair(const Digest& d) {
  std::array<uint8_t, 32> reversed = d.bytes();
  std::reverse(reversed.begin(), reversed.end());
  // reversed[16..31] are digest bytes 15 down to 0, so read big-endian they give bytes 0 to 15 as
  // a little-endian integer; 16 bytes stay below 2^128 and therefore below r.
  ORNIX_ASSIGN_OR_RETURN(const Bytes low, u256_from_hex(hex_of(std::span(reversed).subspan(16))));
  ORNIX_ASSIGN_OR_RETURN(const Bytes high, u256_from_hex(hex_of(std::span(reversed).subspan(0, 16))));
  ORNIX_ASSIGN_OR_RETURN(const bn254::Fr first, scalar_from_be_bytes(low));
  ORNIX_ASSIGN_OR_RETURN(const bn254::Fr second, scalar_from_be_bytes(high));
  return std::pair{first, second};
}

Result<std::array<bn254::Fr, kPublicInputCount>> public_inputs(const Digest& control_root,
                                                               const Digest& claim_digest,
                                                               const Digest& bn254_control_id) {
  ORNIX_ASSIGN_OR_RETURN(const auto root, digest_to_scalar_pair(control_root));
  ORNIX_ASSIGN_OR_RETURN(const auto claim, digest_to_scalar_pair(claim_digest));
  std::array<uint8_t, 32> id = bn254_control_id.bytes();
  std::reverse(id.begin(), id.end());
  // The whole id as a little-endian integer; unlike the halves, it can reach r and is then
  // refused.
  ORNIX_ASSIGN_OR_RETURN(const Bytes id_value, u256_from_hex(hex_of(id)));
  ORNIX_ASSIGN_OR_RETURN(const bn254::Fr id_scalar, scalar_from_be_bytes(id_value));
  // Root low, root high, claim low, claim high, id: input i scales IC point i + 1 in this order.
  return std::array{root.first, root.second, claim.first, claim.second, id_scalar};
}

}  // namespace ornix::groth16
