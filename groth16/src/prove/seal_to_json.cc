/*
 * Renders a seal as the prover's input JSON. The fixed element table says whether each element is
 * one BabyBear word, which is written as its canonical decimal, or an eight-word digest, which is
 * checked to be a BN254 scalar and written as one decimal integer. Each element becomes one quoted
 * string in the "iop" array.
 */
#include "groth16/src/prove/seal_to_json.h"

#include <algorithm>

#include "core/fp.h"
#include "groth16/bn254/fq.h"
#include "groth16/src/prove/seal_element_kinds.h"

namespace ornix::groth16 {

std::string digest_to_decimal(std::span<const uint32_t, 8> words) {
  // Repeated division by 10^19 over 32-bit limbs, most significant first.
  std::array<uint32_t, 8> n;
  // Reversing puts the most significant limb first, which is the order the long division walks.
  std::reverse_copy(words.begin(), words.end(), n.begin());
  constexpr uint64_t kChunk = 10'000'000'000'000'000'000ULL;
  std::string out;
  while (std::any_of(n.begin(), n.end(), [](uint32_t v) { return v != 0; })) {
    unsigned __int128 rem = 0;
    for (uint32_t& limb : n) {
      const unsigned __int128 cur = (rem << 32) | limb;
      limb = static_cast<uint32_t>(cur / kChunk);
      rem = cur % kChunk;
    }
    std::string part = std::to_string(static_cast<uint64_t>(rem));
    const bool more = std::any_of(n.begin(), n.end(), [](uint32_t v) { return v != 0; });
    // Every chunk except the leading one is padded to 19 digits: a remainder of 5 below a higher
    // chunk becomes 0000000000000000005.
    if (more) part.insert(0, 19 - part.size(), '0');
    out.insert(0, part);
  }
  return out.empty() ? "0" : out;
}

std::string word_to_decimal(uint32_t word) { return std::to_string(Fp::from_raw(word).as_u32()); }

Result<std::string> seal_to_json(std::span<const uint32_t> words) {
  if (words.size() != kSealWords)
    return Error("the Groth16 prover takes a seal of " + std::to_string(kSealWords) + " words (" +
                 std::to_string(4 * kSealWords) + " bytes), got " + std::to_string(words.size()) + " words");
  std::string out = "{\n  \"iop\" : [\n";
  out.reserve(kSealElements * 48);
  size_t at = 0;
  for (size_t i = 0; i < kSealElements; ++i) {
    if (i > 0) out += ",\n";
    out += "    \"";
    if (SEAL_ELEMENT_KINDS[i] == SealElementKind::kWord) {
      out += word_to_decimal(words[at]);
    } else {
      const std::span<const uint32_t, 8> digest = words.subspan(at).first<8>();
      bn254::Limbs v{};
      // Pairs of words form each 64-bit limb, with the even word low: words 0 and 1 give limb 0,
      // and words 6 and 7 give limb 3.
      for (size_t j = 0; j < 8; ++j) v[j / 2] |= uint64_t(digest[j]) << (32 * (j % 2));
      if (!bn254::Fr::is_canonical(v))
        return Error("seal word " + std::to_string(at) + " starts a digest element that is no BN254 scalar");
      out += digest_to_decimal(digest);
    }
    out += "\"\n";
    at += element_width(SEAL_ELEMENT_KINDS[i]);
  }
  out += "  ]\n}";
  return out;
}

}  // namespace ornix::groth16
