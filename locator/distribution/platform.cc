/*
 * Gives display names for operating systems and picks the cpp target sub-directory; only the two
 * listed architecture and system pairs have one, so aarch64 on Linux gets none.
 */
#include "locator/distribution/platform.h"

namespace ornix {

std::string_view display_name(OperatingSystem os) {
  switch (os) {
    case OperatingSystem::MacOs: return "Mac OS";
    case OperatingSystem::Linux: return "Linux";
  }
  return "";
}

std::optional<std::string_view> cpp_target_dir(const Platform& platform) {
  if (platform.arch == "x86_64" && platform.os == OperatingSystem::Linux) return "riscv32im-linux-x86_64";
  if (platform.arch == "aarch64" && platform.os == OperatingSystem::MacOs) return "riscv32im-osx-arm64";
  return std::nullopt;
}

}  // namespace ornix
