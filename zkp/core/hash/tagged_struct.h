// The digest rule of every claim-like record.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/digest.h"

namespace ornix {

// SHA-256 over SHA-256(tag), each down digest, each data word (32-bit little-endian) and the
// number of downs (16-bit little-endian).
Digest tagged_struct(std::string_view tag, std::span<const Digest> downs,
                     std::span<const uint32_t> data);

// Folds a list under a tag from the last item to the first: acc := tagged_struct(tag, [item, acc]).
Digest tagged_fold(std::string_view tag, std::span<const Digest> items);

}  // namespace ornix
