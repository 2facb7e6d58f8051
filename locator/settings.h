// The user's settings file "settings.toml" in the toolchain base directory:
// a default version per toolchain component.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>

#include <toml++/toml.h>

#include "locator/locator_error.h"
#include "locator/locator_event.h"

namespace ornix {

struct Settings {
  // Component name to version text, as written under "default_versions".
  std::unordered_map<std::string, std::string> default_versions;
  // Every other top-level entry of the file with its value, ordered by key.
  toml::table unknown_tables;
};

// Loads the settings file; a missing file gives empty settings. Versions that
// are not semantic versions and unknown top-level entries are kept as written
// and reported as warnings through the handler.
// Errors: Environment "Failed to read settings file: {}" when the file cannot
// be read as UTF-8 text; Other "invalid TOML in settings.toml file: {}" for a
// syntax error or a value of the wrong type.
LocatorResult<Settings> load_settings(const std::filesystem::path& settings_path,
                                      const LocatorEventHandler& event_handler);

}  // namespace ornix
