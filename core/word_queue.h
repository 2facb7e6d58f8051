// A first-in first-out queue of 32-bit words held as a ring buffer. The word codecs read
// from its front; the local proving pipeline moves runs inside it with wrap-around.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ornix {

class WordQueue {
 public:
  WordQueue() = default;
  explicit WordQueue(std::span<const uint32_t> words) : storage_(words.begin(), words.end()), len_(words.size()) {}

  size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  size_t capacity() const { return storage_.size(); }

  uint32_t front() const { return storage_[head_]; }
  // The word at position i from the front (i < size()).
  uint32_t at(size_t i) const { return storage_[(head_ + i) % storage_.size()]; }

  void push_back(uint32_t w) {
    if (len_ == storage_.size()) grow();
    storage_[(head_ + len_) % storage_.size()] = w;
    ++len_;
  }

  // Removes the first n words (n <= size()) and copies them to out, when given.
  void pop_front(size_t n, uint32_t* out = nullptr) {
    for (size_t i = 0; i < n; ++i) {
      if (out) out[i] = storage_[head_];
      head_ = (head_ + 1) % storage_.size();
    }
    len_ -= n;
    if (len_ == 0) head_ = 0;
  }
  uint32_t pop_front_one() {
    uint32_t w = front();
    pop_front(1);
    return w;
  }

  // Moves `count` words starting at ring position `src` to ring position `dst`, both taken
  // modulo the capacity, with wrap-around on either side; overlapping runs are handled.
  void wrap_copy(size_t src, size_t dst, size_t count) {
    const size_t cap = storage_.size();
    if (count == 0 || cap == 0 || src == dst) return;
    // Copy backwards when the destination lies ahead of the source within the run.
    bool backwards = ((dst + cap - src) % cap) < count;
    for (size_t i = 0; i < count; ++i) {
      size_t k = backwards ? count - 1 - i : i;
      storage_[(dst + k) % cap] = storage_[(src + k) % cap];
    }
  }

  std::vector<uint32_t> to_vector() const {
    std::vector<uint32_t> v(len_);
    for (size_t i = 0; i < len_; ++i) v[i] = at(i);
    return v;
  }

 private:
  void grow() {
    std::vector<uint32_t> next(storage_.empty() ? 16 : storage_.size() * 2);
    for (size_t i = 0; i < len_; ++i) next[i] = at(i);
    storage_ = std::move(next);
    head_ = 0;
  }

  std::vector<uint32_t> storage_;
  size_t head_ = 0;
  size_t len_ = 0;
};

}  // namespace ornix
