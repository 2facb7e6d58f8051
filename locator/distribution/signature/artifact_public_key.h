// The built-in RSA public key against which distributed toolchain artifacts
// are to be checked, and the publishing hooks, which are not enabled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "locator/locator_error.h"

namespace ornix {

// An arbitrary-precision unsigned integer as its big-endian magnitude, with
// no leading zero byte (zero is the empty magnitude).
struct BigUnsigned {
  std::vector<std::uint8_t> magnitude;

  size_t bit_length() const;
  bool operator==(const BigUnsigned&) const = default;
};

struct ArtifactPublicKey {
  BigUnsigned modulus;
  BigUnsigned public_exponent;
  std::uint64_t length_parameter = 0;  // 32 once decoded

  bool operator==(const ArtifactPublicKey&) const = default;
};

// The built-in key as a PEM document (label "PUBLIC KEY", SubjectPublicKeyInfo
// of an RSA key with a 2048-bit modulus).
extern const std::string_view kArtifactPublicKeyPem;

// Decodes the built-in key anew on each call. The key is a constant of the
// program, so a failure is a broken invariant and stops the process.
ArtifactPublicKey decode_artifact_public_key();

// Publishing is not enabled: the probe always answers "absent", the action
// always fails with Other "publish feature not enabled".
using PublishProbe = std::function<std::optional<std::uint64_t>()>;
using PublishAction = std::function<LocatorResult<std::uint64_t>()>;

std::optional<std::uint64_t> publish_probe();
LocatorResult<std::uint64_t> publish_action();

}  // namespace ornix
