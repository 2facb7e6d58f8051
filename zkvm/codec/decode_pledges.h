// What a decoder has promised of its remaining input to sequence elements still to come. A
// sequence of n elements that each take at least m units pledges n * m units when its count is
// read and releases m as each element starts, so a count nested inside other sequences can
// claim only what the elements around it leave free. A count that cannot fit even so dooms
// the decode: it is sure to fail, and is only read on to find its first error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace ornix {

class DecodePledges {
 public:
  // Pledges n elements of at least `min_units` each when they fit beside the pledges already
  // made, else dooms the decode; true when the elements are pledged (and may be kept).
  bool pledge(uint64_t n, uint64_t min_units, size_t remaining) {
    const uint64_t free = remaining > pledged_ ? remaining - pledged_ : 0;
    if (doomed_ || n > free / min_units) {
      doomed_ = true;
      return false;
    }
    pledged_ += n * min_units;
    return true;
  }
  void release(uint64_t units) { pledged_ -= std::min(pledged_, units); }
  // Whether a count has been seen that the input cannot hold: the decode fails whatever else
  // it reads. A reader whose decode failed is not used again.
  bool doomed() const { return doomed_; }

 private:
  uint64_t pledged_ = 0;
  bool doomed_ = false;
};

}  // namespace ornix
