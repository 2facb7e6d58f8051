// A 1 KiB page of guest memory, shared between holders by an atomic reference count.
// Holders never write a shared page: a writer takes a private copy first (copy on write).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace ornix {

inline constexpr uint32_t kPageBytes = 1024;
inline constexpr uint32_t kPageWords = 256;
inline constexpr uint32_t kPageCount = 0x400000;  // pages of the 32-bit address space

struct alignas(64) Page {
  std::array<uint8_t, kPageBytes> bytes{};

  // Word i (< 256), little-endian.
  uint32_t word(uint32_t i) const {
    const uint8_t* b = &bytes[4 * i];
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  void set_word(uint32_t i, uint32_t w) {
    uint8_t* b = &bytes[4 * i];
    b[0] = uint8_t(w);
    b[1] = uint8_t(w >> 8);
    b[2] = uint8_t(w >> 16);
    b[3] = uint8_t(w >> 24);
  }
  bool is_zero() const;
};

// A shared handle of a Page. Copying the handle takes a reference; the last handle to go
// frees the page. An empty handle (default-constructed or moved-from) holds nothing.
class PageRef {
 public:
  PageRef() = default;
  // A new page of 1024 zero bytes, held only by the returned handle.
  static PageRef zeroed();
  // A new page holding a copy of `page`.
  static PageRef copy_of(const Page& page);

  PageRef(const PageRef& other) noexcept : block_(other.block_) {
    if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  PageRef(PageRef&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  PageRef& operator=(const PageRef& other) noexcept {
    PageRef copy(other);
    swap(copy);
    return *this;
  }
  PageRef& operator=(PageRef&& other) noexcept {
    PageRef moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~PageRef() { release(); }

  void swap(PageRef& other) noexcept { std::swap(block_, other.block_); }

  explicit operator bool() const { return block_ != nullptr; }
  const Page& operator*() const { return block_->page; }
  const Page* operator->() const { return &block_->page; }
  const Page* get() const { return block_ ? &block_->page : nullptr; }

  // True when this handle is the only holder of its page (so it may be written in place).
  bool is_unique() const { return block_ && block_->refs.load(std::memory_order_acquire) == 1; }
  uint32_t use_count() const { return block_ ? block_->refs.load(std::memory_order_relaxed) : 0; }

  // Copy on write: the page itself when this handle is its only holder, otherwise a private
  // copy that replaces the handle's page (the old one is released).
  Page& make_mut();

 private:
  struct Block {
    Page page;
    std::atomic<uint32_t> refs{1};
  };
  explicit PageRef(Block* b) : block_(b) {}
  void release() noexcept;

  Block* block_ = nullptr;
};

// The copy-on-write step under its free-function name.
inline Page& page_make_mut(PageRef& page) { return page.make_mut(); }

}  // namespace ornix
