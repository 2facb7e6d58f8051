// The failure of the word-stream decoders, and the result type they return.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "common/error.h"

namespace ornix {

enum class DecodeError : uint8_t {
  EndOfStream,  // the stream holds fewer words than the value needs
  OutOfRange,   // a word exceeds the range its position allows
};

// "end of stream reached when more data was expected" / "value outside of expected range".
std::string_view decode_error_text(DecodeError e);
// The variant name: "EndOfStream" / "OutOfRange".
std::string_view decode_error_name(DecodeError e);
// The display text as a project error, for callers that pass the failure up with context.
inline Error to_error(DecodeError e) { return Error(std::string(decode_error_text(e))); }

// A decoded value or the DecodeError that stopped the decoder.
template <typename T>
class [[nodiscard]] DecodeResult {
 public:
  DecodeResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  DecodeResult(DecodeError error) : v_(std::in_place_index<1>, error) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }

  DecodeError error() const { return std::get<1>(v_); }

  // As a project Result, the error carrying the display text.
  Result<T> to_result() && {
    if (ok()) return std::get<0>(std::move(v_));
    return to_error(error());
  }

 private:
  std::variant<T, DecodeError> v_;
};

}  // namespace ornix
