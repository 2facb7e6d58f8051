#include "locator/locator_error.h"

#include "common/fatal.h"

namespace ornix {

const std::string& LocatorError::text() const {
  const auto* text = std::get_if<std::string>(&payload_);
  ORNIX_CHECK(text != nullptr, "LocatorError::text() called on a VersionNotFound error");
  return *text;
}

const SemVer& LocatorError::version() const {
  const auto* version = std::get_if<SemVer>(&payload_);
  ORNIX_CHECK(version != nullptr, "LocatorError::version() called on an error without a version");
  return *version;
}

}  // namespace ornix
