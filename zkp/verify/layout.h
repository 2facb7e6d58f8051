// Named positions among a circuit's global words (its outputs), and reading them.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "common/error.h"
#include "core/digest.h"
#include "core/fp.h"

namespace ornix {

struct LayoutReg {
  size_t offset;
};

// One (low, high) pair of half-word registers per digest word.
struct DigestLayout {
  std::array<std::array<LayoutReg, 2>, 8> words;

  // The common arrangement: 16 consecutive globals from `start`, low before high.
  static constexpr DigestLayout consecutive(size_t start) {
    DigestLayout d{};
    for (size_t k = 0; k < 8; ++k) d.words[k] = {LayoutReg{start + 2 * k}, LayoutReg{start + 2 * k + 1}};
    return d;
  }
};

// The integer value of the global at reg's offset. An offset outside the globals is a broken
// invariant of the circuit tables; `layout_name` names the layout in the fatal message.
uint32_t layout_get_word(std::span<const Fp> globals, LayoutReg reg, std::string_view layout_name = "top");

Result<Digest> layout_get_digest(std::span<const Fp> globals, const DigestLayout& layout);

}  // namespace ornix
