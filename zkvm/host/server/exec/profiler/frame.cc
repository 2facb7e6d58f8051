/*
 * Hashing of frame keys, consistent with their equality, and the address each kind of key
 * contributes to profile locations.
 */
#include "zkvm/host/server/exec/profiler/frame.h"

namespace ornix::profiler {

namespace {
// Folds v into h with an add and shifts, then multiplies, so that nearby inputs land far apart.
size_t mix(size_t h, uint64_t v) {
  // 64-bit multiplicative mixing; agrees with the equality of frame keys.
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xBF58476D1CE4E5B9ull;
}
}  // namespace

size_t FrameKeyHash::operator()(const FrameKey& key) const noexcept {
  // Seeding with the variant index gives each alternative its own starting value, so equal numbers
  // in different kinds still hash apart.
  size_t h = key.index();
  if (const auto* f = std::get_if<FunctionFrame>(&key)) return mix(h, f->entry);
  if (const auto* i = std::get_if<InlineFrame>(&key)) return mix(mix(mix(h, i->origin), i->start), i->end);
  return mix(h, uint64_t(std::get<PagingFrame>(key).kind));
}

uint64_t frame_key_address(const FrameKey& key) {
  if (const auto* f = std::get_if<FunctionFrame>(&key)) return f->entry;
  // E.g. a start of 0x100002000 gives 0x2000.
  if (const auto* i = std::get_if<InlineFrame>(&key)) return i->start & 0xFFFFFFFFu;
  return 0;
}

}  // namespace ornix::profiler
