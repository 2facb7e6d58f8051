// The one error type of the project: a message plus a chain of context texts,
// passed up as a value. Callers add context as the error travels outward.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/expected.h"

namespace ornix {

class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : message_(std::move(message)) {}

  const std::string& message() const { return message_; }
  // Context texts, innermost first.
  const std::vector<std::string>& context() const { return context_; }

  // Adds an outer context text and returns the error, for `return err.with_context(...)`.
  Error& with_context(std::string text) & {
    context_.push_back(std::move(text));
    return *this;
  }
  Error&& with_context(std::string text) && {
    context_.push_back(std::move(text));
    return std::move(*this);
  }

  // "outermost: ...: innermost: message"
  std::string to_string() const;

  bool operator==(const Error& other) const = default;

 private:
  std::string message_;
  std::vector<std::string> context_;
};

// A value or an Error, in the spirit of std::expected.
template <typename T>
using Result = Expected<T, Error>;

using Status = Result<void>;

}  // namespace ornix

// Returns the error of a failed Result from the enclosing function.
#define ORNIX_TRY(expr)                                  \
  do {                                                   \
    auto&& ornix_try_result_ = (expr);                   \
    if (!ornix_try_result_.ok())                         \
      return std::move(ornix_try_result_).error();       \
  } while (0)

#define ORNIX_CONCAT_INNER_(a, b) a##b
#define ORNIX_CONCAT_(a, b) ORNIX_CONCAT_INNER_(a, b)

// ORNIX_ASSIGN_OR_RETURN(auto x, f()); declares x from the value or returns the error.
#define ORNIX_ASSIGN_OR_RETURN(decl, expr)                                  \
  auto ORNIX_CONCAT_(ornix_aor_, __LINE__) = (expr);                        \
  if (!ORNIX_CONCAT_(ornix_aor_, __LINE__).ok())                            \
    return std::move(ORNIX_CONCAT_(ornix_aor_, __LINE__)).error();          \
  decl = std::move(ORNIX_CONCAT_(ornix_aor_, __LINE__)).value()
