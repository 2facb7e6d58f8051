// A claim part held either whole or only as its digest.
#pragma once

#include <utility>
#include <variant>

#include "core/digest.h"

namespace ornix {

// Claim types without values. A part of such a type is only ever known by its digest.
struct Unknown {
  Unknown() = delete;
  bool operator==(const Unknown&) const = default;
};
struct ClaimInput {
  ClaimInput() = delete;
  bool operator==(const ClaimInput&) const = default;
};

template <typename T>
class MaybePruned {
 public:
  static MaybePruned from_value(T value) { return MaybePruned(std::in_place_index<0>, std::move(value)); }
  static MaybePruned from_digest(const Digest& digest) { return MaybePruned(std::in_place_index<1>, digest); }

  bool is_value() const { return v_.index() == 0; }
  bool is_pruned() const { return v_.index() == 1; }
  // The held value or digest, or null when the part is of the other form.
  const T* value_if() const { return std::get_if<0>(&v_); }
  T* value_if() { return std::get_if<0>(&v_); }
  const Digest* pruned_if() const { return std::get_if<1>(&v_); }

  bool operator==(const MaybePruned&) const = default;

 private:
  template <size_t I, typename A>
  MaybePruned(std::in_place_index_t<I> tag, A&& a) : v_(tag, std::forward<A>(a)) {}

  std::variant<T, Digest> v_;
};

}  // namespace ornix
