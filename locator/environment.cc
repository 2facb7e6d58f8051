/*
 * Builds the LocatorEnvironment from a map of variables. HOME must be set; ORNIX_HOME, RUSTUP_HOME
 * and CARGO_HOME each override a default directory under home, and the token comes from
 * GITHUB_TOKEN or the hosts file. Paths are derived and checked first. Then missing directories
 * and the marker are created, a notice is raised, and settings are loaded last with the same
 * handler. The no-argument form reads only the five listed variables from the process.
 */
#include "locator/environment.h"

#include <cstdlib>
#include <utility>

#include "locator/fs_ops.h"
#include "locator/hosts_token.h"
#include "common/utf8.h"

namespace ornix {
namespace {

using locator_detail::display_path;

// Only these names are copied from the process, so the map never carries other variables.
constexpr const char* kLocatorVariables[] = {"HOME", "ORNIX_HOME", "RUSTUP_HOME", "CARGO_HOME", "GITHUB_TOKEN"};

const std::string* lookup(const EnvironmentVariables& vars, std::string_view name) {
  const auto it = vars.find(name);
  return it == vars.end() ? nullptr : &it->second;
}

// The variable's value when it is set and UTF-8 (an empty value included).
std::optional<std::string> utf8_variable(const EnvironmentVariables& vars, std::string_view name) {
  const std::string* value = lookup(vars, name);
  // A value that is set but not UTF-8 counts as unset, so its directory falls back to the default
  // under home.
  if (value == nullptr || !is_valid_utf8(*value)) return std::nullopt;
  return *value;
}

// A directory named by a variable, else `fallback` in the home directory.
std::filesystem::path directory_variable(const EnvironmentVariables& vars, std::string_view name,
                                         const std::filesystem::path& home, const char* fallback) {
  // A set but empty value becomes an empty path; for ORNIX_HOME, check_base_dir then rejects it.
  if (auto value = utf8_variable(vars, name)) return std::filesystem::path(*value);
  return home / fallback;
}

// The base directory must be absolute: an empty or relative one would put the
// locator's files wherever the process happens to run.
std::optional<LocatorError> check_base_dir(const std::filesystem::path& base_dir, bool from_ornix_home) {
  if (base_dir.is_absolute()) return std::nullopt;
  if (from_ornix_home && base_dir.empty())
    return LocatorError::environment("ORNIX_HOME is set to the empty value; it must name an absolute directory");
  if (from_ornix_home)
    return LocatorError::environment("ORNIX_HOME must be an absolute path, not `" + display_path(base_dir) + "`");
  // Reached only for the default path, so parent_path strips the appended ".ornix" to show HOME
  // itself: HOME=rel gives base rel/.ornix and the message names `rel`.
  return LocatorError::environment("HOME must be an absolute path to derive the toolchain directory from, not `" +
                                   display_path(base_dir.parent_path()) + "`");
}

std::optional<std::string> find_token(const EnvironmentVariables& vars, const std::filesystem::path& home) {
  if (auto token = utf8_variable(vars, "GITHUB_TOKEN")) return token;
  // Any failure of the hosts file only means there is no token.
  auto token = locator_detail::read_hosts_file_token(home);
  if (!token.ok()) return std::nullopt;
  return std::move(token).value();
}

BaseAddresses builtin_base_addresses() {
  return BaseAddresses{
      .release_base_url = "https://github.com/ornix-dev",
      .api_base_url = "https://api.github.com",
      .site_base_url = "https://ornix.dev",
      .artifact_base_url = "https://storage.googleapis.com/ornix-artifacts",
  };
}

}  // namespace

EnvironmentVariables locator_process_environment() {
  EnvironmentVariables vars;
  for (const char* name : kLocatorVariables)
    if (const char* value = std::getenv(name)) vars.emplace(name, value);
  return vars;
}

LocatorResult<LocatorEnvironment> init_locator_environment() {
  return init_locator_environment(locator_process_environment(), discard_locator_event);
}

LocatorResult<LocatorEnvironment> init_locator_environment(const EnvironmentVariables& vars,
                                                           LocatorEventHandler event_handler) {
  const std::string* home_value = lookup(vars, "HOME");
  // HOME is taken as raw bytes; only an absent or empty value fails here.
  if (home_value == nullptr || home_value->empty())
    return LocatorError::environment("Could not determine home directory");
  const std::filesystem::path home(*home_value);

  LocatorEnvironment env;
  // Uses the same UTF-8 test as directory_variable, so the error text matches where the base path
  // came from.
  const bool from_ornix_home = utf8_variable(vars, "ORNIX_HOME").has_value();
  env.base_dir = directory_variable(vars, "ORNIX_HOME", home, ".ornix");
  if (auto err = check_base_dir(env.base_dir, from_ornix_home)) return std::move(*err);
  const std::filesystem::path rustup_home = directory_variable(vars, "RUSTUP_HOME", home, ".rustup");
  const std::filesystem::path cargo_home = directory_variable(vars, "CARGO_HOME", home, ".cargo");
  env.github_token = find_token(vars, home);
  // A broken built-in key stops the process here, before any directory is created.
  env.public_key = decode_artifact_public_key();
  env.tmp_dir = env.base_dir / "tmp";
  env.bin_dir = cargo_home / "bin";
  env.toolchains_dir = rustup_home / "toolchains";
  env.settings_path = env.base_dir / "settings.toml";
  env.platform = host_platform();
  env.publish_probe = publish_probe;
  env.publish_action = publish_action;
  env.event_handler = std::move(event_handler);

  // Each creation step runs only when the path's metadata cannot be read, so existing directories
  // and an existing marker are left as they are.
  if (!locator_detail::metadata_readable(env.base_dir))
    if (auto err = locator_detail::create_dir_all(env.base_dir)) return std::move(*err);
  const std::filesystem::path marker = env.base_dir / ".oxup";
  if (!locator_detail::metadata_readable(marker))
    if (auto err = locator_detail::create_empty_file_exclusive(marker)) return std::move(*err);
  if (!locator_detail::metadata_readable(env.tmp_dir))
    if (auto err = locator_detail::create_dir_all(env.tmp_dir)) return std::move(*err);

  // Raised before the settings load, so the handler sees this notice even when load_settings then
  // fails.
  raise_locator_event(env, LocatorEvent::info("Initialized environment at " + display_path(env.base_dir)));
  env.base_addresses = builtin_base_addresses();

  // load_settings gets the same handler, so its notices go where initialisation's went; its error
  // is returned in place of the environment.
  auto settings = load_settings(env.settings_path, env.event_handler);
  if (!settings.ok()) return std::move(settings).error();
  env.settings = std::move(settings).value();
  return env;
}

void raise_locator_event(const LocatorEnvironment& env, LocatorEvent event) {
  // Forwards to the handler overload, which delivers only when a handler is set.
  raise_locator_event(env.event_handler, std::move(event));
}

}  // namespace ornix
