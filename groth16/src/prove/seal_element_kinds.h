// How the 55,667 words of an identity-program seal under "poseidon_254" cut into elements:
// single words (BabyBear values) and digests of eight words (BN254 scalars).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ornix::groth16 {

enum class SealElementKind : uint8_t { kWord, kDigest };

inline constexpr size_t kSealWords = 55'667;
inline constexpr size_t kSealElements = 25'749;

constexpr size_t element_width(SealElementKind k) { return k == SealElementKind::kWord ? 1 : 8; }

namespace seal_layout {

struct Run {
  SealElementKind kind;
  uint16_t count;
};
inline constexpr SealElementKind W = SealElementKind::kWord;
inline constexpr SealElementKind D = SealElementKind::kDigest;

// The seal's head, then fifty query blocks.
inline constexpr Run kHead[] = {{W, 33}, {D, 128}, {W, 2636}, {D, 96}, {W, 256}};
inline constexpr Run kBlock[] = {{W, 12}, {D, 15}, {W, 23}, {D, 15}, {W, 128}, {D, 15}, {W, 16},
                                 {D, 15}, {W, 64}, {D, 11}, {W, 64}, {D, 7},  {W, 64}, {D, 3}};
inline constexpr size_t kBlocks = 50;

constexpr std::array<SealElementKind, kSealElements> expand() {
  std::array<SealElementKind, kSealElements> out{};
  size_t at = 0;
  auto put = [&](const Run& r) {
    for (size_t i = 0; i < r.count; ++i) out[at++] = r.kind;
  };
  for (const Run& r : kHead) put(r);
  for (size_t b = 0; b < kBlocks; ++b)
    for (const Run& r : kBlock) put(r);
  return out;
}

}  // namespace seal_layout

inline constexpr std::array<SealElementKind, kSealElements> SEAL_ELEMENT_KINDS = seal_layout::expand();

constexpr size_t total_words() {
  size_t n = 0;
  for (SealElementKind k : SEAL_ELEMENT_KINDS) n += element_width(k);
  return n;
}
static_assert(total_words() == kSealWords, "the element table must cover the seal exactly");

}  // namespace ornix::groth16
