/*
 * Hands out successive views into the seal, checks that field words are canonical, and encodes
 * tags as field elements; the returned spans point into the seal, so the seal must outlive them.
 */
#include "zkp/verify/read_iop.h"

#include <algorithm>

namespace ornix {

VerifyResult<std::span<const uint32_t>> ReadIop::read_words(size_t n) {
  // The cursor moves only after this check passes, so a short seal leaves the position unchanged.
  if (n > remaining()) return VerificationError::invalid_receipt_format();
  auto out = seal_.subspan(cursor_, n);
  cursor_ += n;
  return out;
}

VerifyResult<std::span<const Fp>> ReadIop::read_elems(size_t n) {
  auto words = read_words(n);
  if (!words.ok()) return words.error();
  if (!std::all_of(words->begin(), words->end(), is_canonical_word))
    return VerificationError::invalid_receipt_format();
  static_assert(sizeof(Fp) == sizeof(uint32_t));
  return std::span<const Fp>(reinterpret_cast<const Fp*>(words->data()), n);
}

VerifyResult<std::span<const FpExt>> ReadIop::read_ext_elems(size_t n) {
  // Dividing remaining instead of multiplying n keeps 4n from overflowing; with 10 words left, at
  // most 2 elements can be read.
  if (n > remaining() / 4) return VerificationError::invalid_receipt_format();
  auto elems = read_elems(4 * n);
  if (!elems.ok()) return elems.error();
  static_assert(sizeof(FpExt) == 4 * sizeof(uint32_t));
  return std::span<const FpExt>(reinterpret_cast<const FpExt*>(elems->data()), n);
}

std::array<Fp, 16> protocol_info_encode(const ProtocolInfo& info) {
  std::array<Fp, 16> out;
  for (size_t i = 0; i < 16; ++i) out[i] = Fp(info.bytes[i]);
  return out;
}

}  // namespace ornix
