/*
 * Picks the server executable: an environment override that names a regular file, then the
 * installed component directory by version, and the bare name as the last resort.
 */
#include "zkvm/host/api/server_path.h"

#include <cstdlib>
#include <filesystem>

#include "common/utf8.h"
#include "locator/paths/component_version_dir.h"
#include "zkvm/host/api/server_version.h"

namespace ornix {

Result<std::string> get_server_path() {
  if (const char* set = std::getenv("ORNIX_SERVER_PATH"); set != nullptr && is_valid_utf8(std::string_view(set))) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(set, ec) && !ec) return std::string(set);
  }
  ORNIX_ASSIGN_OR_RETURN(SemVer version, SemVer::parse(kClientVersion));
  auto env = init_locator_environment();
  if (!env) return std::string("oxvm");
  if (auto dir = find_component_version_dir(env.value(), Component::CargoOrnixlab, version); dir)
    return (dir.value() / "oxvm").string();
  // Second try: client 1.4.2+b7 looks in the 1.4.0 directory, keeping pre. A failed locator lookup
  // above also falls back to the bare name.
  version.patch = 0;
  version.build.clear();
  if (auto dir = find_component_version_dir(env.value(), Component::CargoOrnixlab, version); dir)
    return (dir.value() / "oxvm").string();
  return std::string("oxvm");
}

}  // namespace ornix
