/*
 * Converts a seal between its eight 32-byte values and the flat 256-byte form; from_bytes followed
 * by to_vec gives back the same 256 bytes.
 */
#include "groth16/src/types/seal.h"

namespace ornix::groth16 {

Bytes Seal::to_vec() const {
  Bytes out;
  auto put = [&](const Bytes& v) { out.insert(out.end(), v.begin(), v.end()); };
  for (const auto& v : a) put(v);
  for (const auto& row : b)
    for (const auto& v : row) put(v);
  for (const auto& v : c) put(v);
  return out;
}

Result<Seal> Seal::from_bytes(std::span<const uint8_t> bytes) {
  if (bytes.size() != kSealBytes) return Error("Data length mismatch");
  // Value i is bytes 32i to 32i + 31, so value 2 (B x.c1) is bytes 64 to 95.
  auto at = [&](size_t i) { return Bytes(bytes.begin() + 32 * i, bytes.begin() + 32 * (i + 1)); };
  return Seal{{at(0), at(1)}, {{at(2), at(3)}, {at(4), at(5)}}, {at(6), at(7)}};
}

}  // namespace ornix::groth16
