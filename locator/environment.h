// The locator environment: the one record through which the toolchain
// locator sees the machine, built from the process environment and the file
// system by init_locator_environment.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "locator/distribution/platform.h"
#include "locator/distribution/signature/artifact_public_key.h"
#include "locator/locator_error.h"
#include "locator/locator_event.h"
#include "locator/settings.h"

namespace ornix {

// Built-in HTTPS base addresses; nothing overrides them and nothing reads them.
struct BaseAddresses {
  std::string release_base_url;   // the maker's organisation on the code-hosting service
  std::string api_base_url;       // the root of the code-hosting service's web API
  std::string site_base_url;      // the maker's web site
  std::string artifact_base_url;  // the maker's artifact store
};

struct LocatorEnvironment {
  ArtifactPublicKey public_key;
  std::filesystem::path base_dir;        // ORNIX_HOME, else ".ornix" in the home directory
  std::filesystem::path tmp_dir;         // "tmp" in base_dir
  std::filesystem::path bin_dir;         // "bin" in the CARGO_HOME directory
  std::filesystem::path toolchains_dir;  // "toolchains" in the RUSTUP_HOME directory
  std::filesystem::path settings_path;   // "settings.toml" in base_dir
  // Access token for the code-hosting service's web API. A secret: never
  // printed, logged or put into an error text.
  std::optional<std::string> github_token;
  Platform platform = host_platform();
  PublishProbe publish_probe;
  PublishAction publish_action;
  LocatorEventHandler event_handler;  // empty: notices are released unseen
  BaseAddresses base_addresses;
  Settings settings;
};

// Environment variables by name, their values as raw bytes; a name that is
// absent is unset.
using EnvironmentVariables = std::map<std::string, std::string, std::less<>>;

// The variables the locator reads (HOME, ORNIX_HOME, RUSTUP_HOME, CARGO_HOME,
// GITHUB_TOKEN), taken from the process environment.
EnvironmentVariables locator_process_environment();

// Builds the environment from the process environment; notices are discarded.
LocatorResult<LocatorEnvironment> init_locator_environment();

// Builds the environment from the given variables, with the given handler
// installed for the notices of initialisation and after.
// Creates, when missing, the base directory (with its parents), the empty
// marker ".oxup" in it and its "tmp" directory; loads "settings.toml".
// Errors: Environment when HOME is unset or empty, or when the base directory
// would be empty or relative; Io when a directory or the marker cannot be
// created; the errors of load_settings.
LocatorResult<LocatorEnvironment> init_locator_environment(const EnvironmentVariables& vars,
                                                           LocatorEventHandler event_handler);

// Hands the notice to the environment's handler, when it has one.
void raise_locator_event(const LocatorEnvironment& env, LocatorEvent event);

}  // namespace ornix
