// A value or a typed error, for operations whose callers look at the error itself (its kind
// and its fields), not only at a message. Works with ORNIX_TRY and ORNIX_ASSIGN_OR_RETURN.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace ornix {

// Holds exactly one of a T (variant index 0) or an E (index 1); ok() is true when the index is 0.
template <typename T, typename E>
class [[nodiscard]] Expected {
  // If T and E were the same type, the value and error constructors would be the same overloads,
  // and the variant could not tell a value from an error.
  static_assert(!std::is_same_v<T, E>);

 public:
  // The constructors are implicit, so a function returning Expected can return a T or an E
  // directly, as in `return file;` and `return os_error(errno);`.
  Expected(const T& value) : v_(std::in_place_index<0>, value) {}
  Expected(T&& value) : v_(std::in_place_index<0>, std::move(value)) {}
  Expected(const E& error) : v_(std::in_place_index<1>, error) {}
  Expected(E&& error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Call only after ok(): on an error, std::get throws std::bad_variant_access.
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  // Called on an rvalue, as in std::move(r).value(), this moves the value out instead of copying
  // it.
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { return std::get<1>(v_); }
  const E& error() const& { return std::get<1>(v_); }
  E&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, E> v_;
};

// With no value to hold, a success is just the absence of an error, so a default-constructed
// object (`return {};`) is a success.
template <typename E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  Expected(const E& error) : e_(error) {}
  Expected(E&& error) : e_(std::move(error)) {}

  bool ok() const { return !e_.has_value(); }
  explicit operator bool() const { return ok(); }
  void value() const {}

  // Requires !ok(): on a success this dereferences an empty optional.
  E& error() & { return *e_; }
  const E& error() const& { return *e_; }
  E&& error() && { return std::move(*e_); }

 private:
  std::optional<E> e_;
};

}  // namespace ornix
