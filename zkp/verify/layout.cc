/*
 * Reads circuit outputs at layout offsets: either one word, where an offset past the globals is
 * fatal, or a digest built from sixteen 16-bit halves, where bad input comes back as an Error.
 */
#include "zkp/verify/layout.h"

#include <vector>

#include "common/fatal.h"

namespace ornix {

uint32_t layout_get_word(std::span<const Fp> globals, LayoutReg reg, std::string_view layout_name) {
  if (reg.offset >= globals.size()) {
    fatal("Expecting only a single u32 in " + std::string(layout_name) + ": { offset: " +
          std::to_string(reg.offset) + " }");
  }
  return globals[reg.offset].as_u32();
}

// Offsets past the globals are skipped, which then fails the count check, and an oversized half is
// reported before the count; halves 0x1234 (low) and 0xABCD (high) give word 0xABCD1234.
Result<Digest> layout_get_digest(std::span<const Fp> globals, const DigestLayout& layout) {
  std::vector<uint32_t> values;
  values.reserve(16);
  for (const auto& pair : layout.words)
    for (const LayoutReg& reg : pair)
      if (reg.offset < globals.size()) values.push_back(globals[reg.offset].as_u32());
  for (uint32_t v : values)
    if (v > 0xFFFF) return Error("number too large to fit in target type");
  if (values.size() != 16) return Error("could not convert slice to array");
  Digest d;
  for (size_t k = 0; k < 8; ++k) d.words[k] = values[2 * k] | (values[2 * k + 1] << 16);
  return d;
}

}  // namespace ornix
