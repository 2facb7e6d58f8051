/*
 * Keeps a run's guest memory segment by segment. A flat page table maps each page index to its
 * position in the loaded list plus one, and a per-node byte marks which Merkle nodes the segment
 * has loaded or dirtied. Loads page in on first touch, charging 322 cycles per page and 13 per
 * newly reached inner node. A page's first store also marks its path dirty. reset clears only what
 * the segment touched, and commit writes the registers back and publishes the dirty pages into the
 * pages map.
 */
#include "circuit-rv32im/execute/paged_memory.h"

#include <algorithm>
#include <cstdlib>

#include "common/fatal.h"

namespace ornix::rv32im {

template <typename T>
ZeroedArray<T>::ZeroedArray(size_t n) : data_(static_cast<T*>(std::calloc(n, sizeof(T)))) {
  // calloc returns already-zeroed memory, so the 4M-entry page table and node table start empty
  // without an explicit fill.
  if (!data_) fatal("paged memory: out of memory");
}
template <typename T>
void ZeroedArray<T>::Free::operator()(T* p) const {
  std::free(p);
}
template class ZeroedArray<uint32_t>;
template class ZeroedArray<uint8_t>;

const PageRef& shared_zero_page() {
  // Every absent page shares this one handle, so untouched pages allocate nothing.
  static const PageRef zero = PageRef::zeroed();
  return zero;
}

PagedMemory::PagedMemory(MemoryImage image, bool tracing)
    : page_table_(PAGE_COUNT), node_state_(2 * MERKLE_LEAF_BASE), tracing_(tracing) {
  // The register words are copied out once here; after this, regs_ is the only live copy until
  // commit writes them back.
  Result<PageRef> regs = image.get_page(REGISTER_PAGE);
  if (!regs.ok()) fatal("paged memory: " + regs.error().to_string());
  for (uint32_t i = 0; i < 64; ++i) regs_[i] = regs.value()->word(i);
  image_pages_ = std::move(image).take_pages();
}

Result<uint32_t> PagedMemory::load(uint32_t word_addr) {
  if (word_addr > MAX_WORD_ADDR) return Error("Invalid load address: " + hex_word_addr(word_addr));
  return load_guest(word_addr);
}

Status PagedMemory::store(uint32_t word_addr, uint32_t value) {
  if (word_addr > MAX_WORD_ADDR) return Error("Invalid store address: " + hex_word_addr(word_addr));
  store_guest(word_addr, value);
  return {};
}

Result<uint32_t> PagedMemory::peek(uint32_t word_addr) {
  if (word_addr > MAX_WORD_ADDR) return Error("Invalid peek address: " + hex_word_addr(word_addr));
  // The unsigned subtraction wraps for addresses below the window, so one compare covers both ends
  // of the 64-word register range.
  if (word_addr - MACHINE_REGS_WORD < 64) return regs_[word_addr - MACHINE_REGS_WORD];
  const uint32_t p = word_addr >> 8;
  if (uint32_t k = page_table_[p]) return page_ptr_[k - 1]->word(word_addr & 0xFF);
  // Even a peek records the looked-up page in image_pages_, the zero page when absent, so later
  // page-ins find the same handle.
  return lookup_page(p)->word(word_addr & 0xFF);
}

PageRef PagedMemory::lookup_page(uint32_t p) {
  auto it = image_pages_.find(p);
  if (it != image_pages_.end()) return it->second;
  return image_pages_.emplace(p, shared_zero_page()).first->second;
}

uint32_t PagedMemory::page_in(uint32_t p) {
  // A second page-in would add a duplicate list entry and charge its cycles twice.
  if (page_table_[p] != 0) fatal("paged memory: page-in of a page already loaded");
  PageRef ref = lookup_page(p);
  // page_ptr_ points at the shared bytes until writable_page swaps in a private copy.
  page_ptr_.push_back(const_cast<Page*>(ref.get()));
  loaded_pages_.push_back(std::move(ref));
  writable_.push_back(0);
  loaded_index_.push_back(p);
  const uint32_t k = static_cast<uint32_t>(loaded_pages_.size());
  page_table_[p] = k;

  cycles_ += PAGE_CYCLES;
  queue(PAGE_EVENT_IN, PAGE_CYCLES);
  // Walks from the leaf up to node 1, charging only inner nodes not yet seen this segment. For the
  // first page-in of a segment, with p = 0, the leaf is 0x400000 and the walk visits 22 inner
  // nodes, so it costs 322 + 22 × 13 = 608 cycles.
  for (uint32_t n = MERKLE_LEAF_BASE + p; n >= 1; n >>= 1) {
    if (node_state_[n] != 0) continue;  // touched already; the walk still reaches the root
    if (n < MERKLE_LEAF_BASE) {
      cycles_ += NODE_CYCLES;
      queue(PAGE_EVENT_IN, NODE_CYCLES);
    }
    node_state_[n] = kLoaded;
    touched_.push_back(n);
  }
  return k;
}

void PagedMemory::mark_dirty(uint32_t p) {
  cycles_ += PAGE_CYCLES;
  queue(PAGE_EVENT_OUT, PAGE_CYCLES);
  // Dirtying a node that was never loaded pays for both its page-in and its page-out. Nodes
  // already loaded were pushed onto touched_ by page_in, so only newly seen nodes are pushed here.
  for (uint32_t n = MERKLE_LEAF_BASE + p; n >= 1; n >>= 1) {
    const uint8_t st = node_state_[n];
    if (st & kDirty) continue;
    if (n < MERKLE_LEAF_BASE) {
      if (!(st & kLoaded)) {
        cycles_ += NODE_CYCLES;
        queue(PAGE_EVENT_IN, NODE_CYCLES);
      }
      cycles_ += NODE_CYCLES;
      queue(PAGE_EVENT_OUT, NODE_CYCLES);
    }
    node_state_[n] = st | kDirty;
    if (!(st & kLoaded)) touched_.push_back(n);
  }
}

Page& PagedMemory::writable_page(uint32_t k) {
  if (k == 0 || k > loaded_pages_.size()) fatal("paged memory: write to a page that is not loaded");
  // The first write in a segment, or after commit, takes a private page through make_mut. Later
  // writes go straight through page_ptr_.
  if (!writable_[k - 1]) {
    page_ptr_[k - 1] = &loaded_pages_[k - 1].make_mut();
    writable_[k - 1] = 1;
  }
  return *page_ptr_[k - 1];
}

void PagedMemory::store_slow(uint32_t word_addr, uint32_t value) {
  const uint32_t p = word_addr >> 8;
  const uint8_t st = node_state_[MERKLE_LEAF_BASE + p];
  // A leaf already dirty only needs the writable copy; otherwise the page is paged in if needed
  // and then charged for its page-out path.
  if (!(st & kDirty)) {
    if (!(st & kLoaded)) page_in(p);
    mark_dirty(p);
  }
  writable_page(page_table_[p]).set_word(word_addr & 0xFF, value);
}

void PagedMemory::reset() {
  // Only the entries listed as touched are zeroed, so a reset costs in proportion to the segment
  // rather than the whole table.
  for (uint32_t p : loaded_index_) page_table_[p] = 0;
  loaded_index_.clear();
  loaded_pages_.clear();
  page_ptr_.clear();
  writable_.clear();
  for (uint32_t n : touched_) node_state_[n] = 0;
  touched_.clear();
  cycles_ = SEGMENT_START_PAGING_CYCLES;
}

std::map<uint32_t, PageRef> PagedMemory::commit() {
  const std::array<uint32_t, 64> regs = regs_;
  const uint32_t leaf = MERKLE_LEAF_BASE + REGISTER_PAGE;
  // The register page is dirtied like any written page, so its write-back cycles are charged even
  // when the guest never stored to it.
  if (!(node_state_[leaf] & kDirty)) {
    if (!(node_state_[leaf] & kLoaded)) page_in(REGISTER_PAGE);
    mark_dirty(REGISTER_PAGE);
  }
  Page& reg_page = writable_page(page_table_[REGISTER_PAGE]);
  for (uint32_t i = 0; i < 64; ++i) reg_page.set_word(i, regs[i]);

  std::vector<uint32_t> nodes = touched_;
  std::sort(nodes.begin(), nodes.end());
  std::map<uint32_t, PageRef> changed;
  for (uint32_t n : nodes) {
    // Inner nodes and leaves that were only read are skipped; each remaining leaf gives one
    // changed page.
    if (n < MERKLE_LEAF_BASE || !(node_state_[n] & kDirty)) continue;
    const uint32_t p = n - MERKLE_LEAF_BASE;
    const uint32_t k = page_table_[p];
    if (k == 0) fatal("paged memory: dirty page without a page-table entry at commit");
    image_pages_.insert_or_assign(p, loaded_pages_[k - 1]);
    changed.emplace(p, loaded_pages_[k - 1]);
  }
  // The handed-out pages are shared now: the next write must copy.
  std::fill(writable_.begin(), writable_.end(), 0);
  return changed;
}

MemoryImage compute_partial_image(MemoryImage& full, const std::set<uint32_t>& nodes) {
  MemoryImage partial;
  // Leaves are the node numbers from MERKLE_LEAF_BASE up, so this loop takes each touched page
  // with its digest from the full image.
  for (auto it = nodes.lower_bound(MERKLE_LEAF_BASE); it != nodes.end(); ++it) {
    const uint32_t n = *it;
    Result<PageRef> page = full.get_page(n - MERKLE_LEAF_BASE);
    if (!page.ok()) fatal(page.error().to_string());
    Result<Digest> digest = full.get_digest(n);
    if (!digest.ok()) fatal(digest.error().to_string());
    partial.set_page_with_digest(n - MERKLE_LEAF_BASE, std::move(page).value(), digest.value());
  }
  // For each touched inner node, the digest of any untouched child is copied in, so update_digests
  // can rebuild the path up to the root.
  for (auto it = nodes.begin(); it != nodes.end() && *it < MERKLE_LEAF_BASE; ++it) {
    for (uint32_t child : {2 * *it, 2 * *it + 1}) {
      if (nodes.contains(child)) continue;
      Result<Digest> digest = full.get_digest(child);
      if (!digest.ok()) fatal(digest.error().to_string());
      partial.set_digest(child, digest.value());
    }
  }
  partial.update_digests();
  return partial;
}

}  // namespace ornix::rv32im
