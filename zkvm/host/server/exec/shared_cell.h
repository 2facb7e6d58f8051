// A shared cell: one object reached through several handles with a reference count, which
// one holder at a time may change. A conflicting use (changing it while another holder uses
// it, or using it while it is being changed) is a broken invariant. Single-threaded.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "common/fatal.h"

namespace ornix {

template <typename T>
class SharedCell {
  struct Box {
    explicit Box(std::unique_ptr<T> v) : ptr(std::move(v)) {}
    std::unique_ptr<T> ptr;
    int readers = 0;
    bool writer = false;
  };

 public:
  // A read borrow; readers may overlap.
  class Ref {
   public:
    explicit Ref(Box* b) : b_(b) { ++b_->readers; }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { --b_->readers; }
    const T& operator*() const { return *b_->ptr; }
    const T* operator->() const { return b_->ptr.get(); }

   private:
    Box* b_;
  };
  // The exclusive borrow of a holder that changes the object.
  class RefMut {
   public:
    explicit RefMut(Box* b) : b_(b) { b_->writer = true; }
    RefMut(const RefMut&) = delete;
    RefMut& operator=(const RefMut&) = delete;
    ~RefMut() { b_->writer = false; }
    T& operator*() const { return *b_->ptr; }
    T* operator->() const { return b_->ptr.get(); }

   private:
    Box* b_;
  };

  SharedCell() = default;
  // A new object of type U (T itself or a type derived from it).
  template <typename U = T, typename... A>
  static SharedCell make(A&&... args) {
    return from(std::make_unique<U>(std::forward<A>(args)...));
  }
  static SharedCell from(std::unique_ptr<T> object) {
    SharedCell c;
    c.box_ = std::make_shared<Box>(std::move(object));
    return c;
  }

  explicit operator bool() const { return bool(box_); }
  long use_count() const { return box_.use_count(); }
  bool same_object(const SharedCell& other) const { return box_ == other.box_; }

  Ref borrow() const {
    if (box_->writer) fatal("already mutably borrowed: BorrowError");
    return Ref(box_.get());
  }
  RefMut borrow_mut() const {
    if (box_->writer || box_->readers != 0) fatal("already borrowed: BorrowMutError");
    return RefMut(box_.get());
  }

 private:
  std::shared_ptr<Box> box_;
};

}  // namespace ornix
