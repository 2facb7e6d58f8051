// The memory image's Merkle tree against a naive recomputation of the whole tree.
#include "binfmt/memory_image.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "binfmt/merkle_hash.h"
#include "binfmt/zero_digests.h"
#include "zkp/core/hash/poseidon2.h"

namespace ornix {
namespace {

using PageMap = std::map<uint32_t, Page>;

// The digest of node n over the given pages, recursing over node indices; subtrees without a
// page use the digest of an all-zero subtree of their depth, built here bottom-up.
class NaiveTree {
 public:
  explicit NaiveTree(const PageMap& pages) : pages_(pages) {
    zero_[22] = page_digest(Page{});
    for (int d = 21; d >= 0; --d) zero_[d] = node_digest(zero_[d + 1], zero_[d + 1]);
  }
  Digest digest(uint32_t n) const {
    const uint32_t depth = merkle_depth(n);
    const uint32_t first = n << (22 - depth), last = (n + 1) << (22 - depth);  // leaf nodes
    auto it = pages_.lower_bound(first - kMerkleLeafBase);
    if (it == pages_.end() || it->first >= last - kMerkleLeafBase) return zero_[depth];
    if (depth == 22) return page_digest(it->second);
    return node_digest(digest(2 * n), digest(2 * n + 1));
  }
  const Digest& zero(uint32_t d) const { return zero_[d]; }

 private:
  const PageMap& pages_;
  std::array<Digest, 23> zero_;
};

Page random_page(std::mt19937& rng) {
  Page p;
  for (auto& b : p.bytes) b = uint8_t(rng());
  return p;
}

TEST(MerkleHash, PageDigestReadsHalfWordsInByteOrder) {
  Page page;
  for (size_t i = 0; i < page.bytes.size(); ++i) page.bytes[i] = uint8_t(i * 7 + 3);
  Poseidon2State s{};
  for (uint32_t b = 0; b < 32; ++b) {
    for (uint32_t j = 0; j < 16; ++j) s[j] = Fp(uint32_t(page.bytes[32 * b + 2 * j]) | uint32_t(page.bytes[32 * b + 2 * j + 1]) << 8);
    poseidon2_permute(s);
  }
  Digest expect;
  for (size_t i = 0; i < 8; ++i) expect.words[i] = s[i].as_u32();
  EXPECT_EQ(page_digest(page), expect);
}

TEST(MerkleHash, NodeDigestPutsTheRightChildFirst) {
  Digest l, r;
  for (uint32_t i = 0; i < 8; ++i) {
    l.words[i] = 100 + i;
    r.words[i] = 0xFFFFFFF0 + i;  // above p: taken mod p
  }
  Poseidon2State s{};
  for (uint32_t i = 0; i < 8; ++i) {
    s[i] = Fp(r.words[i] % Fp::kP);
    s[8 + i] = Fp(l.words[i]);
  }
  poseidon2_permute(s);
  Digest expect;
  for (size_t i = 0; i < 8; ++i) expect.words[i] = s[i].as_u32();
  EXPECT_EQ(node_digest(l, r), expect);
  EXPECT_NE(node_digest(r, l), expect);
}

TEST(MerkleHash, BatchesMatchSingleHashes) {
  std::mt19937 rng(7);
  std::vector<Page> pages(70);  // more than one group, not a multiple of 8
  for (auto& p : pages) p = random_page(rng);
  std::vector<const Page*> ptrs;
  for (auto& p : pages) ptrs.push_back(&p);
  std::vector<Digest> out(pages.size());
  page_digests(ptrs, out);
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(out[i], page_digest(pages[i])) << i;

  std::vector<Digest> l(pages.size()), r(pages.size()), nodes(pages.size());
  for (size_t i = 0; i < l.size(); ++i) {
    l[i] = out[i];
    r[i] = out[(i + 1) % out.size()];
  }
  node_digests(l, r, nodes);
  for (size_t i = 0; i < l.size(); ++i) EXPECT_EQ(nodes[i], node_digest(l[i], r[i])) << i;
}

TEST(ZeroDigests, MatchTheNaiveEmptyTree) {
  const PageMap none;
  const NaiveTree naive(none);
  for (uint32_t d = 0; d <= 22; ++d) EXPECT_EQ(zero_digest(d), naive.zero(d)) << d;
  EXPECT_EQ(MemoryImage().image_id(), naive.zero(0));
}

TEST(MemoryImage, EmptyImageDebugForm) {
  EXPECT_EQ(MemoryImage().debug_string(), "MemoryImage { pages: 0, digests: 1, dirty: 0 }");
}

TEST(MemoryImage, RootMatchesNaiveTree) {
  struct Case {
    const char* name;
    std::vector<uint32_t> pages;
  };
  const Case cases[] = {
      {"one page", {0x40}},
      {"first and last page", {0, 0x3FFFFF}},
      {"siblings under one parent", {0x100, 0x101}},
      {"cousins", {0x100, 0x102, 0x103}},
      {"register page and user code", {0x3FFFC0, 0x40, 0x41, 0x80}},
      {"spread out", {1, 0x1234, 0x20000, 0x2FFFFF, 0x300000, 0x3FFFC1}},
  };
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    PageMap expect;
    MemoryImage one_by_one, batched;
    std::vector<std::pair<uint32_t, PageRef>> batch;
    for (uint32_t p : c.pages) {
      const Page page = random_page(rng);
      expect[p] = page;
      one_by_one.set_page(p, PageRef::copy_of(page));
      batch.emplace_back(p, PageRef::copy_of(page));
    }
    batched.set_pages(std::move(batch));
    one_by_one.update_digests();
    batched.update_digests();
    const NaiveTree naive(expect);
    EXPECT_EQ(one_by_one.image_id(), naive.digest(1)) << c.name;
    EXPECT_EQ(batched.image_id(), naive.digest(1)) << c.name;
    EXPECT_TRUE(one_by_one.dirty().empty()) << c.name;
    // Every stored digest is that of its node, and every stored pair is complete.
    for (const auto& [n, d] : one_by_one.digests()) {
      EXPECT_EQ(d, naive.digest(n)) << c.name << " node " << n;
      if (n > 1) {
        EXPECT_TRUE(one_by_one.digests().contains(n ^ 1)) << c.name << " node " << n;
      }
    }
    EXPECT_EQ(one_by_one.digests(), batched.digests()) << c.name;
  }
}

TEST(MemoryImage, ReplacedPagesAndRepeatedUpdates) {
  std::mt19937 rng(5);
  PageMap expect;
  MemoryImage image;
  for (int round = 0; round < 4; ++round) {
    for (uint32_t p : {0x10u, 0x11u, 0x3000u + round}) {
      expect[p] = random_page(rng);
      image.set_page(p, PageRef::copy_of(expect[p]));
    }
    image.update_digests();
    EXPECT_EQ(image.image_id(), NaiveTree(expect).digest(1)) << round;
  }
  // Writing zero pages back everywhere returns the root to that of empty memory.
  for (const auto& [p, page] : expect) image.set_page(p, PageRef::zeroed());
  image.update_digests();
  EXPECT_EQ(image.image_id(), zero_digest(0));
}

TEST(MemoryImage, RootIsStaleUntilUpdate) {
  MemoryImage image;
  PageRef page = PageRef::zeroed();
  page.make_mut().set_word(0, 1);
  image.set_page(5, page);
  EXPECT_EQ(image.image_id(), zero_digest(0));
  EXPECT_EQ(image.dirty().size(), 22u);
  image.update_digests();
  EXPECT_NE(image.image_id(), zero_digest(0));
  EXPECT_TRUE(image.dirty().empty());
  EXPECT_EQ(image.pages().at(5).get(), page.get()) << "pages are shared, not copied";
}

TEST(MemoryImage, GetPageOfAnEmptyImageStoresTheZeroPath) {
  for (uint32_t p : {0u, 0x12345u, 0x3FFFFFu}) {
    MemoryImage image;
    auto page = image.get_page(p);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page->get(), zero_page().get()) << "the shared zero page";
    EXPECT_EQ(image.pages().size(), 1u);
    EXPECT_EQ(image.digests().size(), 1u + 44u) << "the path's 22 nodes and their 22 siblings";
    EXPECT_EQ(image.image_id(), zero_digest(0));
    for (const auto& [n, d] : image.digests()) EXPECT_EQ(d, zero_digest(merkle_depth(n))) << n;
  }
}

TEST(MemoryImage, ExpandNodeEdgeCases) {
  Digest data;
  data.words[0] = 42;

  // A node carrying its zero digest: true, nothing stored.
  MemoryImage zero;
  EXPECT_TRUE(zero.expand_node(1));
  EXPECT_EQ(zero.digests().size(), 1u);

  // A node carrying any other digest: false, nothing stored; nodes below it are unavailable.
  MemoryImage nonzero;
  nonzero.set_digest(1, data);
  EXPECT_FALSE(nonzero.expand_node(1));
  EXPECT_FALSE(nonzero.expand_node(2));
  EXPECT_FALSE(nonzero.expand_node(kMerkleLeafBase + 7));
  EXPECT_EQ(nonzero.digests().size(), 1u);
  auto page = nonzero.get_page(7);
  ASSERT_FALSE(page.ok());
  EXPECT_EQ(page.error().message(), "Unavailable page: 7");
  auto digest = nonzero.get_digest(3);
  ASSERT_FALSE(digest.ok());
  EXPECT_EQ(digest.error().message(), "Unavailable digest: 3");
  EXPECT_EQ(nonzero.get_digest(1).value(), data);

  // Below a zero subtree inside a data-carrying tree: available.
  MemoryImage mixed;
  mixed.set_digest(4, data);  // stores zero digests at 2, 3 and 5 on the way
  mixed.update_digests();
  EXPECT_FALSE(mixed.expand_node(8));
  EXPECT_TRUE(mixed.expand_node(12));
  EXPECT_EQ(mixed.get_digest(12).value(), zero_digest(3));

  // Indices outside the tree.
  MemoryImage image;
  EXPECT_FALSE(image.expand_node(0));
  EXPECT_FALSE(image.expand_node(kMerkleNodeEnd));
  EXPECT_EQ(image.get_digest(0).error().message(), "Unavailable digest: 0");
  EXPECT_EQ(image.get_page(kPageCount).error().message(), "Unavailable page: 4194304");
}

TEST(MemoryImage, PartialImageFromDigestsHasTheSameRoot) {
  // A segment's start image: a few pages with their digests, and the digests of the untouched
  // siblings along their paths, give the full image's root.
  std::mt19937 rng(3);
  PageMap all;
  MemoryImage full;
  for (uint32_t p : {0x40u, 0x41u, 0x900u, 0x3FFFC0u}) {
    all[p] = random_page(rng);
    full.set_page(p, PageRef::copy_of(all[p]));
  }
  full.update_digests();

  MemoryImage partial;
  const uint32_t touched = 0x40;
  const uint32_t leaf = kMerkleLeafBase + touched;
  partial.set_page_with_digest(touched, full.get_page(touched).value(), full.get_digest(leaf).value());
  for (uint32_t n = leaf; n > 1; n >>= 1) partial.set_digest(n ^ 1, full.get_digest(n ^ 1).value());
  partial.update_digests();
  EXPECT_EQ(partial.image_id(), full.image_id());
  EXPECT_EQ(partial.pages().size(), 1u);
  // Pages outside the touched path are unavailable in the partial image.
  EXPECT_FALSE(partial.get_page(0x900).ok());
  EXPECT_TRUE(partial.get_page(0x42).ok()) << "a zero sibling subtree is available";
}

}  // namespace
}  // namespace ornix
