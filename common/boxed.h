// A value kept on the heap with the semantics of the value itself: copies copy the value,
// comparisons compare it. A variant whose large alternatives are boxed takes only the room of
// its small ones.
#pragma once

#include <memory>
#include <utility>

namespace ornix {

template <typename T>
class Boxed {
 public:
  // Implicit, so that a T converts to its box wherever a Boxed<T> is expected.
  Boxed(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT(google-explicit-constructor)
  Boxed(const Boxed& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;

  // A moved-from box holds nothing: it may only be assigned to, copied or destroyed.
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }

  bool operator==(const Boxed& o) const { return p_ && o.p_ ? *p_ == *o.p_ : p_ == o.p_; }

 private:
  std::unique_ptr<T> p_;
};

template <typename T>
inline constexpr bool is_boxed_v = false;
template <typename T>
inline constexpr bool is_boxed_v<Boxed<T>> = true;

}  // namespace ornix
