// The toolchain locator's error value and its result type. A LocatorError is
// a kind with its payload and nothing else: no chain of context texts.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "common/semver.h"

namespace ornix {

enum class LocatorErrorKind {
  InvalidVersion,   // a C++ version tag that does not read
  VersionNotFound,  // payload: the version looked for
  Io,               // a failed file-system operation
  Environment,      // the process environment or the settings file cannot be used
  Other,
  UnknownPlatform,  // no C++ target directory for the host platform
};

class LocatorError {
 public:
  static LocatorError invalid_version(std::string text) { return {LocatorErrorKind::InvalidVersion, std::move(text)}; }
  static LocatorError version_not_found(SemVer wanted) { return {LocatorErrorKind::VersionNotFound, std::move(wanted)}; }
  static LocatorError io(std::string text) { return {LocatorErrorKind::Io, std::move(text)}; }
  static LocatorError environment(std::string text) { return {LocatorErrorKind::Environment, std::move(text)}; }
  static LocatorError other(std::string text) { return {LocatorErrorKind::Other, std::move(text)}; }
  static LocatorError unknown_platform(std::string text) { return {LocatorErrorKind::UnknownPlatform, std::move(text)}; }

  LocatorErrorKind kind() const { return kind_; }
  // The text payload; every kind but VersionNotFound has one.
  const std::string& text() const;
  // The version payload of VersionNotFound.
  const SemVer& version() const;

  bool operator==(const LocatorError&) const = default;

 private:
  LocatorError(LocatorErrorKind kind, std::variant<std::string, SemVer> payload)
      : kind_(kind), payload_(std::move(payload)) {}

  LocatorErrorKind kind_;
  std::variant<std::string, SemVer> payload_;
};

// A value or a LocatorError.
template <typename T>
class [[nodiscard]] LocatorResult {
 public:
  LocatorResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  LocatorResult(LocatorError error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const LocatorError& error() const& { return std::get<1>(v_); }
  LocatorError&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, LocatorError> v_;
};

}  // namespace ornix
