// The guest's 32-bit address space as a sparse Merkle tree over 1 KiB pages.
//
// Node numbering: the root is node 1, the children of n are 2n and 2n + 1, page p is the leaf
// node 0x400000 + p (depth 22). Only pages and digests that differ from an all-zero memory (or
// that a caller asked for) are stored; a node without a stored digest is implied zero when its
// nearest stored ancestor carries the zero digest of its depth, and unavailable otherwise.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "binfmt/page.h"
#include "common/error.h"
#include "core/digest.h"

namespace ornix {

inline constexpr uint32_t kMerkleLeafBase = 0x400000;  // node of page 0
inline constexpr uint32_t kMerkleNodeEnd = 0x800000;   // one past the last leaf node

class MemoryImage {
 public:
  // The empty image: all memory zero, the only stored digest that of the root.
  MemoryImage();
  // An image of stored parts as they were written out (a segment file's partial image). The
  // caller has checked the indices: pages below 0x400000, nodes in [1, 0x800000).
  static MemoryImage from_parts(std::map<uint32_t, PageRef> pages, std::map<uint32_t, Digest> digests,
                                std::set<uint32_t> dirty);

  // Makes the digest of node n available by storing zero digests down from its nearest
  // stored ancestor when that ancestor is a zero subtree. True when n has a digest afterwards.
  bool expand_node(uint32_t n);

  // Stores page p (< 0x400000) and its leaf digest and marks the ancestors dirty. The
  // ancestors' digests stay stale until update_digests.
  void set_page(uint32_t p, PageRef page);
  // Stores the digest of node n (1 <= n < 0x800000) and marks its ancestors dirty.
  void set_digest(uint32_t n, const Digest& digest);
  // Stores page p with a digest the caller already has (the page's own page_digest), as when a
  // partial image is built from a full one. Marks the ancestors dirty like set_page.
  void set_page_with_digest(uint32_t p, PageRef page, const Digest& digest);
  // set_page for many pages, their digests computed as one batch.
  void set_pages(std::vector<std::pair<uint32_t, PageRef>> pages);

  // Recomputes every dirty node, children before parents, and clears the dirty set.
  void update_digests();

  // A handle of page p. An absent page inside a zero subtree becomes the shared zero page (and
  // is stored, with the zero digests of its path). Else "Unavailable page: {p}".
  Result<PageRef> get_page(uint32_t p);
  // The digest of node n after expand_node, else "Unavailable digest: {n}". Dirty nodes are
  // not recomputed here.
  Result<Digest> get_digest(uint32_t n);
  // The digest of node 1, the Merkle root. Its absence is a broken invariant.
  Digest image_id();

  const std::map<uint32_t, PageRef>& pages() const { return pages_; }
  const std::map<uint32_t, Digest>& digests() const { return digests_; }
  const std::set<uint32_t>& dirty() const { return dirty_; }
  // Hands the pages map over, as the paged memory does when a run takes the image.
  std::map<uint32_t, PageRef> take_pages() && { return std::move(pages_); }

  // "MemoryImage { pages: N, digests: N, dirty: N }": the sizes, never the contents.
  std::string debug_string() const;

 private:
  void store_leaf(uint32_t p, PageRef page, const Digest& digest);
  void mark_ancestors(uint32_t n);

  std::map<uint32_t, PageRef> pages_;
  std::map<uint32_t, Digest> digests_;
  std::set<uint32_t> dirty_;
};

// floor(log2 n) for n >= 1: the root has depth 0, the leaves depth 22.
inline uint32_t merkle_depth(uint32_t n) { return 31 - static_cast<uint32_t>(__builtin_clz(n)); }

}  // namespace ornix
