/*
 * Keeps the sparse Merkle tree of pages and node digests consistent as pages are set and read. A
 * write first lets expand_node store zero siblings along the path, stores the leaf or node digest,
 * then marks dirty each ancestor whose two children have digests; update_digests later rehashes
 * the dirty nodes level by level. Reads also call expand_node, so absent nodes under a zero
 * subtree get zero digests and absent pages there become the shared zero page.
 */
#include "binfmt/memory_image.h"

#include "binfmt/merkle_hash.h"
#include "binfmt/zero_digests.h"
#include "common/fatal.h"

namespace ornix {
namespace {

bool valid_node(uint32_t n) { return n >= 1 && n < kMerkleNodeEnd; }

}  // namespace

// The root's depth-0 zero digest stands for all-zero memory, so any node can later be expanded
// from it.
MemoryImage::MemoryImage() { digests_.emplace(1, zero_digest(0)); }

MemoryImage MemoryImage::from_parts(std::map<uint32_t, PageRef> pages, std::map<uint32_t, Digest> digests,
                                    std::set<uint32_t> dirty) {
  MemoryImage image;
  image.pages_ = std::move(pages);
  image.digests_ = std::move(digests);
  image.dirty_ = std::move(dirty);
  return image;
}

bool MemoryImage::expand_node(uint32_t n) {
  if (!valid_node(n)) return false;
  // The nearest ancestor-or-self with a stored digest.
  uint32_t m = n;
  uint32_t e = merkle_depth(n);
  auto it = digests_.find(m);
  while (it == digests_.end()) {
    if (m == 1) return false;
    m >>= 1;
    --e;
    it = digests_.find(m);
  }
  // Only an ancestor carrying the zero digest of its own depth implies zeros below; any other
  // digest leaves n unavailable.
  if (it->second != zero_digest(e)) return false;
  // Fill in the zero pairs from n up to that ancestor. A sibling that already has a digest
  // keeps it.
  const ZeroDigestCache& zero = init_zero_digest_cache();
  uint32_t k = n;
  e = merkle_depth(n);
  // Stores sibling pairs upward until a stored node is met; e.g. expanding leaf 0x400005 under
  // only the root stores 0x400004 and 0x400005, then 0x200002 and 0x200003, and so on up to nodes
  // 2 and 3.
  while (!digests_.contains(k)) {
    digests_.try_emplace(k & ~1u, zero.digests[e]);
    digests_.try_emplace(k | 1u, zero.digests[e]);
    k >>= 1;
    --e;
  }
  return true;
}

void MemoryImage::mark_ancestors(uint32_t n) {
  uint32_t k = n;
  // A parent becomes dirty only when both children have digests, since update_digests hashes the
  // pair; the walk stops at the first parent missing a child.
  while (k != 1 && digests_.contains(k & ~1u) && digests_.contains(k | 1u)) {
    k >>= 1;
    dirty_.insert(k);
  }
}

void MemoryImage::set_digest(uint32_t n, const Digest& digest) {
  if (!valid_node(n)) fatal("MemoryImage::set_digest: node index " + std::to_string(n) + " out of range");
  expand_node(n);
  digests_.insert_or_assign(n, digest);
  mark_ancestors(n);
}

void MemoryImage::store_leaf(uint32_t p, PageRef page, const Digest& digest) {
  if (p >= kPageCount) fatal("MemoryImage: page index " + std::to_string(p) + " out of range");
  if (!page) fatal("MemoryImage: empty page handle for page " + std::to_string(p));
  const uint32_t n = kMerkleLeafBase + p;
  expand_node(n);
  digests_.insert_or_assign(n, digest);
  pages_.insert_or_assign(p, std::move(page));
  mark_ancestors(n);
}

void MemoryImage::set_page(uint32_t p, PageRef page) {
  if (!page) fatal("MemoryImage: empty page handle for page " + std::to_string(p));
  const Digest d = page_digest(*page);
  store_leaf(p, std::move(page), d);
}

void MemoryImage::set_page_with_digest(uint32_t p, PageRef page, const Digest& digest) {
  store_leaf(p, std::move(page), digest);
}

void MemoryImage::set_pages(std::vector<std::pair<uint32_t, PageRef>> pages) {
  std::vector<const Page*> ptrs;
  ptrs.reserve(pages.size());
  for (auto& [p, page] : pages) {
    if (!page) fatal("MemoryImage: empty page handle for page " + std::to_string(p));
    ptrs.push_back(page.get());
  }
  std::vector<Digest> ds(pages.size());
  // One batched call hashes all pages; the handles are moved into the image only afterwards, since
  // ptrs point into them.
  page_digests(ptrs, ds);
  for (size_t i = 0; i < pages.size(); ++i) store_leaf(pages[i].first, std::move(pages[i].second), ds[i]);
}

void MemoryImage::update_digests() {
  // Clearing after the move leaves dirty_ empty, as a moved-from set is valid but unspecified.
  std::set<uint32_t> dirty = std::move(dirty_);
  dirty_.clear();
  // Descending order visits the levels deepest first (the nodes of depth d are [2^d, 2^(d+1)))
  // and no node depends on another of its own level, so each level is hashed as one batch.
  std::vector<uint32_t> level;
  std::vector<Digest> left, right, out;
  auto it = dirty.rbegin();
  while (it != dirty.rend()) {
    const uint32_t depth = merkle_depth(*it);
    level.clear();
    left.clear();
    right.clear();
    for (; it != dirty.rend() && merkle_depth(*it) == depth; ++it) {
      const uint32_t n = *it;
      auto l = digests_.find(2 * n);
      auto r = digests_.find(2 * n + 1);
      if (l == digests_.end() || r == digests_.end())
        fatal("MemoryImage::update_digests: missing child digest of node " + std::to_string(n));
      level.push_back(n);
      left.push_back(l->second);
      right.push_back(r->second);
    }
    out.resize(level.size());
    node_digests(left, right, out);
    for (size_t i = 0; i < level.size(); ++i) digests_.insert_or_assign(level[i], out[i]);
  }
}

Result<PageRef> MemoryImage::get_page(uint32_t p) {
  if (p < kPageCount) {
    if (auto it = pages_.find(p); it != pages_.end()) return it->second;
    // The zero page is stored under p so later reads find it directly.
    if (expand_node(kMerkleLeafBase + p)) {
      const PageRef& zero = zero_page();
      pages_.emplace(p, zero);
      return zero;
    }
  }
  return Error("Unavailable page: " + std::to_string(p));
}

Result<Digest> MemoryImage::get_digest(uint32_t n) {
  expand_node(n);
  if (auto it = digests_.find(n); valid_node(n) && it != digests_.end()) return it->second;
  return Error("Unavailable digest: " + std::to_string(n));
}

Digest MemoryImage::image_id() {
  auto d = get_digest(1);
  if (!d.ok()) fatal(d.error().message());
  return d.value();
}

std::string MemoryImage::debug_string() const {
  return "MemoryImage { pages: " + std::to_string(pages_.size()) + ", digests: " +
         std::to_string(digests_.size()) + ", dirty: " + std::to_string(dirty_.size()) + " }";
}

}  // namespace ornix
