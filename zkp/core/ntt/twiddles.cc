/*
 * Builds the twiddle tables lazily, one per level and direction. Each direction has its own static
 * set of tables with one once_flag per level, so concurrent first callers build a given level only
 * once. After that the table stays for the life of the process.
 */
#include "zkp/core/ntt/twiddles.h"

#include <memory>
#include <mutex>

#include "common/fatal.h"
#include "zkp/core/ntt/roots_of_unity.h"

namespace ornix::ntt_detail {
namespace {

struct TwiddleTables {
  std::once_flag once[kTwiddleTableMaxLevel + 1];
  std::unique_ptr<Fp[]> table[kTwiddleTableMaxLevel + 1];
};

const Fp* get(TwiddleTables& t, const std::array<Fp, kMaxRootsLog + 1>& roots, uint32_t level) {
  // Levels are checked before the once_flag array is indexed.
  if (level == 0 || level > kTwiddleTableMaxLevel) fatal("ntt: no twiddle table for this level");
  std::call_once(t.once[level], [&] {
    // For level 3 this gives 4 entries, w^0 to w^3, with w = roots[3].
    size_t half = size_t{1} << (level - 1);
    auto powers = std::make_unique<Fp[]>(half);
    Fp w = roots[level];
    Fp cur = Fp::one();
    for (size_t i = 0; i < half; ++i) {
      powers[i] = cur;
      cur *= w;
    }
    t.table[level] = std::move(powers);
  });
  return t.table[level].get();
}

}  // namespace

const Fp* forward_twiddles(uint32_t level) {
  static TwiddleTables tables;
  return get(tables, ROOTS_OF_UNITY_INV, level);
}

const Fp* inverse_twiddles(uint32_t level) {
  static TwiddleTables tables;
  return get(tables, ROOTS_OF_UNITY, level);
}

}  // namespace ornix::ntt_detail
