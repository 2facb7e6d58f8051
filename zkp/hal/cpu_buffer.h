// Compute buffers: a named, reference-counted, lock-protected tracked vector of which cheap
// slices can be taken. All slices of one buffer share its storage and its reader-writer lock.
// The lock is not reentrant: a thread holding any access to a storage must not ask for write
// access to it again (through any slice), nor hold two write accesses at once.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/fatal.h"
#include "zkp/hal/tracked_vec.h"

namespace ornix {

template <typename T>
struct BufferStorage {
  explicit BufferStorage(TrackedVec<T> v) : vec(std::move(v)) {}
  std::shared_mutex lock;
  TrackedVec<T> vec;
};

// Shared access to a buffer's elements, held until destroyed.
template <typename T>
class ReadAccess {
 public:
  ReadAccess(std::shared_lock<std::shared_mutex> lock, std::span<const T> data)
      : lock_(std::move(lock)), data_(data) {}
  std::span<const T> span() const { return data_; }
  const T* data() const { return data_.data(); }
  size_t size() const { return data_.size(); }
  const T& operator[](size_t i) const { return data_[i]; }
  auto begin() const { return data_.begin(); }
  auto end() const { return data_.end(); }

 private:
  std::shared_lock<std::shared_mutex> lock_;
  std::span<const T> data_;
};

// Exclusive access to a buffer's elements, held until destroyed.
template <typename T>
class WriteAccess {
 public:
  WriteAccess(std::unique_lock<std::shared_mutex> lock, std::span<T> data)
      : lock_(std::move(lock)), data_(data) {}
  std::span<T> span() const { return data_; }
  T* data() const { return data_.data(); }
  size_t size() const { return data_.size(); }
  T& operator[](size_t i) const { return data_[i]; }
  auto begin() const { return data_.begin(); }
  auto end() const { return data_.end(); }

 private:
  std::unique_lock<std::shared_mutex> lock_;
  std::span<T> data_;
};

// An unlocked view for parallel workers, each touching disjoint elements. The view returned by
// CpuBuffer::shared_view holds the storage's write lock; views narrowed from it hold none and
// must not outlive it.
template <typename T>
class SharedView {
 public:
  SharedView(T* data, size_t size, std::unique_lock<std::shared_mutex> guard = {})
      : data_(data), size_(size), guard_(std::move(guard)) {}

  T get(size_t offset) const {
    if (offset >= size_) fatal("assertion failed: offset < self.size");
    return data_[offset];
  }
  void set(size_t offset, const T& value) const {
    if (offset >= size_) fatal("assertion failed: offset < self.size");
    data_[offset] = value;
  }
  // The sub-range [offset, offset + size) of this view, without a guard.
  SharedView narrow(size_t offset, size_t size) const {
    if (offset > size_ || size > size_ - offset)
      fatal("SharedView: range [" + std::to_string(offset) + ", +" + std::to_string(size) +
            ") is outside a view of " + std::to_string(size_));
    return SharedView(data_ + offset, size);
  }
  T* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  T* data_;
  size_t size_;
  std::unique_lock<std::shared_mutex> guard_;
};

std::string slice_error_message(size_t offset, size_t size, size_t length);
[[noreturn]] void buffer_range_fatal(const char* name, size_t offset, size_t size, size_t length);

template <typename T>
class CpuBuffer {
 public:
  // A buffer of n zero elements.
  static CpuBuffer zeroed(const char* name, size_t n) { return CpuBuffer(name, TrackedVec<T>(n)); }
  // A buffer of n elements of unspecified value, for one that is wholly written before it is read.
  static CpuBuffer for_overwrite(const char* name, size_t n) {
    return CpuBuffer(name, TrackedVec<T>::for_overwrite(n));
  }
  // A buffer holding a copy of the elements.
  static CpuBuffer from_slice(const char* name, std::span<const T> elems) {
    return CpuBuffer(name, TrackedVec<T>(elems));
  }
  // A buffer taking over the elements of v (stored with exact capacity).
  static CpuBuffer from_vec(const char* name, std::vector<T> v) {
    return from_slice(name, std::span<const T>(v));
  }

  const char* name() const { return name_; }
  size_t size() const { return size_; }
  size_t offset() const { return offset_; }
  // Identifies the shared storage: equal for all slices of one buffer.
  const void* storage_id() const { return storage_.get(); }

  // A buffer over elements [offset, offset + size) of this one, sharing its storage.
  CpuBuffer slice(size_t offset, size_t size) const {
    if (offset > size_ || size > size_ - offset) fatal(slice_error_message(offset, size, size_));
    return CpuBuffer(name_, storage_, offset_ + offset, size);
  }

  ReadAccess<T> read_slice() const {
    std::shared_lock<std::shared_mutex> lock(storage_->lock);
    return ReadAccess<T>(std::move(lock), std::span<const T>(checked_range()));
  }

  WriteAccess<T> write_slice() const {
    std::unique_lock<std::shared_mutex> lock(storage_->lock);
    return WriteAccess<T>(std::move(lock), checked_range());
  }

  // The element at `index`, counted from the start of the storage.
  T get_at(size_t index) const {
    std::shared_lock<std::shared_mutex> lock(storage_->lock);
    if (index >= storage_->vec.size())
      fatal(std::string("index out of range: the index is ") + std::to_string(index) +
            " but the length of buffer \"" + name_ + "\" is " + std::to_string(storage_->vec.size()));
    return storage_->vec.data()[index];
  }

  // A view over the buffer's range holding the write lock until the view is dropped.
  SharedView<T> shared_view() const {
    std::unique_lock<std::shared_mutex> lock(storage_->lock);
    std::span<T> range = checked_range();
    return SharedView<T>(range.data(), range.size(), std::move(lock));
  }

 private:
  CpuBuffer(const char* name, TrackedVec<T> vec)
      : name_(name), storage_(std::make_shared<BufferStorage<T>>(std::move(vec))), offset_(0) {
    size_ = storage_->vec.size();
  }
  CpuBuffer(const char* name, std::shared_ptr<BufferStorage<T>> storage, size_t offset, size_t size)
      : name_(name), storage_(std::move(storage)), offset_(offset), size_(size) {}

  std::span<T> checked_range() const {
    size_t len = storage_->vec.size();
    if (offset_ > len || size_ > len - offset_) buffer_range_fatal(name_, offset_, size_, len);
    return std::span<T>(storage_->vec.data() + offset_, size_);
  }

  const char* name_;
  std::shared_ptr<BufferStorage<T>> storage_;
  size_t offset_;
  size_t size_ = 0;
};

}  // namespace ornix
