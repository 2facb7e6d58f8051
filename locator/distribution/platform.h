// The host platform of the locator: an architecture name and an operating
// system, fixed when the program is built.
#pragma once

#include <optional>
#include <string_view>

namespace ornix {

enum class OperatingSystem { MacOs, Linux };

// "Mac OS" or "Linux".
std::string_view display_name(OperatingSystem os);

struct Platform {
  std::string_view arch;  // static text: "x86_64" or "aarch64"
  OperatingSystem os;

  bool operator==(const Platform&) const = default;
};

// The platform this program is built for.
constexpr Platform host_platform() {
#if defined(__x86_64__)
  constexpr std::string_view arch = "x86_64";
#elif defined(__aarch64__)
  constexpr std::string_view arch = "aarch64";
#else
#error "unsupported architecture"
#endif
#if defined(__APPLE__)
  return Platform{arch, OperatingSystem::MacOs};
#elif defined(__linux__)
  return Platform{arch, OperatingSystem::Linux};
#else
#error "unsupported operating system"
#endif
}

// The sub-directory of a "cpp" version directory that serves the platform:
// "riscv32im-linux-x86_64" for x86_64 on Linux, "riscv32im-osx-arm64" for
// aarch64 on Mac OS; no other platform has one.
std::optional<std::string_view> cpp_target_dir(const Platform& platform);

}  // namespace ornix
