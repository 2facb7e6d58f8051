// Installed component versions: one directory per version under "extensions"
// in the toolchain base directory, the version read out of the name.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "common/semver.h"
#include "locator/distribution/component.h"
#include "locator/environment.h"
#include "locator/locator_error.h"

namespace ornix {

// The version that a version directory's name gives for the component, by
// the name forms of the component:
//   "ox.<version>[-...]" and "rust_..._ox.<version>"  (rust only)
//   "c_..._<tag>" and "<tag>[-...]"                    (cpp only; C++ version tags)
//   "v<version>-<component>[...]"                      (every component)
std::optional<SemVer> version_from_dir_name(Component component, std::string_view name);

// The directory under "extensions" in env.base_dir that holds the wanted
// version of the component: a real directory (not a symbolic link) whose name
// gives exactly that version, build metadata included. When several do, the
// one whose name is smallest in byte order is taken, whatever the listing
// order. For "cpp" the host platform's target directory inside it is
// returned when it exists.
// Errors: VersionNotFound (with the wanted version) when nothing matches or
// there is no "extensions"; Io when "extensions" cannot be listed;
// UnknownPlatform "unknown architecture {} for {}" when "cpp" matched on a
// platform without a target directory. Reads only base_dir and platform.
LocatorResult<std::filesystem::path> find_component_version_dir(const LocatorEnvironment& env, Component component,
                                                                const SemVer& wanted);

}  // namespace ornix
