#include "locator/settings.h"

#include <sstream>

#include "common/semver.h"
#include "locator/fs_ops.h"

namespace ornix {
namespace {

using locator_detail::display_path;

constexpr std::string_view kDefaultVersions = "default_versions";

LocatorError invalid_toml(std::string_view description) {
  return LocatorError::other("invalid TOML in settings.toml file: " + std::string(description));
}

std::string describe(const toml::parse_error& err) {
  std::ostringstream out;
  out << err.description() << " (line " << err.source().begin.line << ", column " << err.source().begin.column
      << ")";
  return out.str();
}

}  // namespace

LocatorResult<Settings> load_settings(const std::filesystem::path& settings_path,
                                      const LocatorEventHandler& event_handler) {
  if (!locator_detail::metadata_readable(settings_path)) {
    raise_locator_event(event_handler,
                        LocatorEvent::info("No settings file found at " + display_path(settings_path) + ", using defaults"));
    return Settings{};
  }
  raise_locator_event(event_handler, LocatorEvent::info("Loading settings from " + display_path(settings_path)));

  auto text = locator_detail::read_utf8_file(settings_path);
  if (!text.ok()) return LocatorError::environment("Failed to read settings file: " + text.error().text());

  toml::table doc;
  try {
    doc = toml::parse(text.value());
  } catch (const toml::parse_error& err) {
    return invalid_toml(describe(err));
  }

  Settings settings;
  if (const toml::node* value = doc.get(kDefaultVersions)) {
    const toml::table* versions = value->as_table();
    if (versions == nullptr) return invalid_toml("invalid type: `default_versions` must be a table");
    for (auto&& [component, version] : *versions) {
      const auto* version_text = version.as_string();
      if (version_text == nullptr)
        return invalid_toml("invalid type: `default_versions." + std::string(component.str()) + "` must be a string");
      settings.default_versions.emplace(std::string(component.str()), version_text->get());
    }
    doc.erase(kDefaultVersions);
  }
  settings.unknown_tables = std::move(doc);

  for (const auto& [component, version] : settings.default_versions) {
    if (!SemVer::parse(version).ok())
      raise_locator_event(event_handler, LocatorEvent::warning("! Warning: settings.toml: invalid semver `" + version +
                                                               "` for component `" + component + "`"));
  }
  for (auto&& [key, value] : settings.unknown_tables)
    raise_locator_event(event_handler,
                        LocatorEvent::warning("! Warning: settings.toml: unknown table `" + std::string(key.str()) + "`"));
  return settings;
}

}  // namespace ornix
