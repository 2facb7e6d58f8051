/*
 * Builds the process-wide zero-digest cache once and hands it out after that. An atomic state
 * guards a plain pointer. The caller that wins the compare-exchange builds the cache; the others
 * spin until the state leaves kRunning.
 */
#include "binfmt/zero_digests.h"

#include <atomic>
#include <exception>
#include <string>

#include "binfmt/merkle_hash.h"
#include "common/fatal.h"

namespace ornix {
namespace {

enum : int { kNotStarted, kRunning, kComplete, kPoisoned };

std::atomic<int> g_state{kNotStarted};
// Written before kComplete is stored, so a caller whose acquire load sees kComplete also sees the
// pointer.
const ZeroDigestCache* g_cache = nullptr;  // published by the release store of kComplete

inline void pause_hint() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

const ZeroDigestCache* build() {
  auto* c = new ZeroDigestCache();
  c->page = PageRef::zeroed();
  c->digests[kMerkleLeafDepth] = page_digest(*c->page);
  // Runs from depth 21 down to 0; each level hashes two copies of the level below.
  for (uint32_t d = kMerkleLeafDepth; d-- > 0;)
    c->digests[d] = node_digest(c->digests[d + 1], c->digests[d + 1]);
  return c;  // kept until the process ends
}

}  // namespace

const ZeroDigestCache& init_zero_digest_cache() {
  int s = g_state.load(std::memory_order_acquire);
  if (s == kComplete) return *g_cache;
  // Only one caller's exchange can succeed. A losing exchange writes the current state into s, and
  // that caller falls through to the wait loop.
  if (s == kNotStarted && g_state.compare_exchange_strong(s, kRunning, std::memory_order_acquire)) {
    try {
      g_cache = build();
    } catch (const std::exception& e) {
      // The state is set to poisoned before the fatal call, so waiters leave their loop and fail
      // instead of spinning.
      g_state.store(kPoisoned, std::memory_order_release);
      fatal(std::string("building the zero-digest cache failed: ") + e.what());
    }
    g_state.store(kComplete, std::memory_order_release);
    return *g_cache;
  }
  while ((s = g_state.load(std::memory_order_acquire)) == kRunning) pause_hint();
  // Reached only when the state is kPoisoned.
  if (s != kComplete) fatal("the zero-digest cache is poisoned by a failed build");
  return *g_cache;
}

}  // namespace ornix
