/*
 * Out-of-line parts of the shared page handle: new blocks start with a reference count of one,
 * make_mut copies on write, and release frees a block when its last handle lets go.
 */
#include "binfmt/page.h"

#include <algorithm>

#include "common/fatal.h"

namespace ornix {

bool Page::is_zero() const {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

PageRef PageRef::zeroed() { return PageRef(new Block()); }

PageRef PageRef::copy_of(const Page& page) {
  auto* b = new Block();
  b->page = page;
  return PageRef(b);
}

Page& PageRef::make_mut() {
  ORNIX_CHECK(block_ != nullptr, "page_make_mut on an empty page handle");
  // Assigning the copy drops this handle's reference to the shared block, which the other holders
  // keep.
  if (!is_unique()) *this = copy_of(block_->page);
  return block_->page;
}

void PageRef::release() noexcept {
  if (block_ && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
  block_ = nullptr;
}

}  // namespace ornix
