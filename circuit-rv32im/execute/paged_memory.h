// The guest memory of a run, one segment at a time: pages enter a segment on
// first touch (page-in) and are marked with their Merkle path on first write
// (dirty), each step charging fixed paging cycles. The two register files live
// here as the only valid copy of the register page's first 64 words.
#pragma once

#include <array>
#include <bit>
#include <cstring>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "binfmt/memory_image.h"
#include "binfmt/page.h"
#include "circuit-rv32im/execute/memory_map.h"
#include "common/error.h"

namespace ornix::rv32im {

inline constexpr uint32_t SEGMENT_START_PAGING_CYCLES = 10;
inline constexpr uint32_t PAGE_CYCLES = 322;  // one page in or out
inline constexpr uint32_t NODE_CYCLES = 13;   // one inner Merkle node in or out
inline constexpr uint32_t MERKLE_LEAF_BASE = 0x400000;
inline constexpr uint32_t PAGE_COUNT = 0x400000;

// One queued paging cost, delivered later as a PageIn (kind 0) or PageOut (kind 1) event.
struct PageEvent {
  uint32_t kind = 0;
  uint32_t cycles = 0;
  bool operator==(const PageEvent&) const = default;
};
inline constexpr uint32_t PAGE_EVENT_IN = 0;
inline constexpr uint32_t PAGE_EVENT_OUT = 1;

// Word i of a page, in one host load (guest and host are little-endian).
static_assert(std::endian::native == std::endian::little);
[[gnu::always_inline]] inline uint32_t page_word(const Page* page, uint32_t i) {
  uint32_t w;
  std::memcpy(&w, page->bytes.data() + 4 * i, 4);
  return w;
}
[[gnu::always_inline]] inline void set_page_word(Page* page, uint32_t i, uint32_t w) {
  std::memcpy(page->bytes.data() + 4 * i, &w, 4);
}

// A fixed-size array of zeros from calloc: large tables cost nothing until touched.
template <typename T>
class ZeroedArray {
 public:
  explicit ZeroedArray(size_t n);
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  struct Free {
    void operator()(T* p) const;
  };
  std::unique_ptr<T[], Free> data_;
};

class PagedMemory {
 public:
  // Takes over the image's pages; the registers come from its register page (a
  // missing register page is a broken invariant).
  PagedMemory(MemoryImage image, bool tracing);
  PagedMemory(const PagedMemory&) = delete;
  PagedMemory& operator=(const PagedMemory&) = delete;

  // Word reads and writes with paging; "Invalid load address: {}" and "Invalid
  // store address: {}" above word address 0x3FFFFFFF.
  Result<uint32_t> load(uint32_t word_addr);
  Status store(uint32_t word_addr, uint32_t value);
  // The word as the segment sees it, without paging, cycles or events. An absent
  // page reads as zero and the shared zero page is entered in the pages map.
  Result<uint32_t> peek(uint32_t word_addr);

  // The same for a word address known to be guest memory (below 0x40000000).
  [[gnu::always_inline]] uint32_t load_guest(uint32_t word_addr) {
    if (word_addr - MACHINE_REGS_WORD < 64) return regs_[word_addr - MACHINE_REGS_WORD];
    const uint32_t p = word_addr >> 8;
    uint32_t k = page_table_[p];
    if (k == 0) k = page_in(p);
    return page_word(page_ptr_[k - 1], word_addr & 0xFF);
  }
  [[gnu::always_inline]] void store_guest(uint32_t word_addr, uint32_t value) {
    if (word_addr - MACHINE_REGS_WORD < 64) {
      regs_[word_addr - MACHINE_REGS_WORD] = value;
      return;
    }
    const uint32_t p = word_addr >> 8;
    const uint32_t k = page_table_[p];
    if (k != 0 && writable_[k - 1]) {
      set_page_word(page_ptr_[k - 1], word_addr & 0xFF, value);
      return;
    }
    store_slow(word_addr, value);
  }

  // Starts the next segment: nothing loaded or touched, paging cycles 10.
  void reset();
  // Ends the segment: writes the registers back into the register page (paging
  // it in and marking it dirty when needed) and returns the changed pages, which
  // also replace their entries in the pages map.
  std::map<uint32_t, PageRef> commit();

  // The charging steps. page_in requires page p not loaded; returns its page-list entry + 1.
  uint32_t page_in(uint32_t p);
  void mark_dirty(uint32_t p);

  // ---- state
  uint64_t paging_cycles() const { return cycles_; }
  const std::vector<uint32_t>& touched_nodes() const { return touched_; }
  std::vector<PageEvent>& page_events() { return events_; }
  bool tracing() const { return tracing_; }
  bool node_loaded(uint32_t n) const { return node_state_[n] & kLoaded; }
  bool node_dirty(uint32_t n) const { return node_state_[n] & kDirty; }
  // 0 when page p is not loaded in this segment, else its page-list entry + 1.
  uint32_t page_table_entry(uint32_t p) const { return page_table_[p]; }
  const std::vector<PageRef>& loaded_pages() const { return loaded_pages_; }
  const std::map<uint32_t, PageRef>& image_pages() const { return image_pages_; }

  // The register banks: machine x0..x31, then user x0..x31.
  uint32_t* machine_regs() { return regs_.data(); }
  uint32_t* user_regs() { return regs_.data() + 32; }
  const uint32_t* machine_regs() const { return regs_.data(); }
  const uint32_t* user_regs() const { return regs_.data() + 32; }

 private:
  static constexpr uint8_t kDirty = 1;
  static constexpr uint8_t kLoaded = 2;

  void store_slow(uint32_t word_addr, uint32_t value);
  void queue(uint32_t kind, uint32_t cycles) {
    if (tracing_) events_.push_back({kind, cycles});
  }
  Page& writable_page(uint32_t k);
  PageRef lookup_page(uint32_t p);

  std::array<uint32_t, 64> regs_{};
  ZeroedArray<uint32_t> page_table_;   // PAGE_COUNT entries
  std::vector<PageRef> loaded_pages_;  // in page-in order
  std::vector<Page*> page_ptr_;        // the bytes of each loaded page's handle
  std::vector<uint8_t> writable_;      // 1 once the handle was made unique in this segment
  std::vector<uint32_t> loaded_index_; // page index of each loaded page
  ZeroedArray<uint8_t> node_state_;    // kDirty | kLoaded per Merkle node
  std::vector<uint32_t> touched_;
  std::vector<PageEvent> events_;
  std::map<uint32_t, PageRef> image_pages_;
  uint64_t cycles_ = SEGMENT_START_PAGING_CYCLES;
  bool tracing_ = false;
};

// The process-wide all-zero page that absent pages read from.
const PageRef& shared_zero_page();

// The start image of one segment: the pages of the touched leaves and the
// digests of the touched nodes and of their untouched children, taken from the
// full image (whose digests must be up to date).
MemoryImage compute_partial_image(MemoryImage& full, const std::set<uint32_t>& nodes);

}  // namespace ornix::rv32im
