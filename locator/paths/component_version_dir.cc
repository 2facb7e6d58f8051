#include "locator/paths/component_version_dir.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "locator/distribution/cpp_version.h"
#include "locator/fs_ops.h"
#include "common/utf8.h"

namespace ornix {
namespace {

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    const size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      pieces.push_back(s.substr(start));
      return pieces;
    }
    pieces.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

std::optional<SemVer> parse_semver(std::string_view text) {
  auto v = SemVer::parse(text);
  if (!v.ok()) return std::nullopt;  // such a name simply has no version
  return std::move(v).value();
}

std::optional<SemVer> from_cpp_tag(std::string_view tag) {
  auto v = parse_cpp_version_tag(tag);
  if (!v.ok()) return std::nullopt;
  return std::move(v).value();
}

// "v<version>-<component>...": the version text ends at the first
// "-<component>"; of its "-" pieces, two are kept and a third is dropped.
std::optional<SemVer> from_v_form(Component component, std::string_view name) {
  const std::string marker = "-" + std::string(display_name(component));
  const std::string_view rest = name.substr(1);
  const size_t end = rest.find(marker);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view text = rest.substr(0, end);
  const auto pieces = split(text, '-');
  if (pieces.size() == 1) return parse_semver(text);
  if (pieces.size() <= 3) return parse_semver(std::string(pieces[0]) + "-" + std::string(pieces[1]));
  return std::nullopt;
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// The entry's own type, without following a symbolic link.
bool entry_is_symlink(const dirent& entry, const std::filesystem::path& path, bool* readable) {
  *readable = true;
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_LNK;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    *readable = false;
    return false;
  }
  return S_ISLNK(st.st_mode);
}

}  // namespace

std::optional<SemVer> version_from_dir_name(Component component, std::string_view name) {
  if (component == Component::Rust && name.starts_with("ox.")) {
    const std::string_view rest = name.substr(3);
    return parse_semver(rest.substr(0, rest.find('-')));
  }
  if (component == Component::Rust && name.starts_with("rust_")) {
    const std::string_view last = split(name, '_').back();
    if (last.size() < 3 || !last.starts_with("ox.")) return std::nullopt;
    return parse_semver(last.substr(3));
  }
  if (name.starts_with("c_")) {
    if (component != Component::Cpp) return std::nullopt;
    return from_cpp_tag(split(name, '_').back());
  }
  if (name.starts_with("v")) return from_v_form(component, name);
  if (component == Component::Cpp) return from_cpp_tag(name.substr(0, name.find('-')));
  return std::nullopt;
}

LocatorResult<std::filesystem::path> find_component_version_dir(const LocatorEnvironment& env, Component component,
                                                                const SemVer& wanted) {
  const std::filesystem::path extensions = env.base_dir / "extensions";
  if (!locator_detail::metadata_readable(extensions)) return LocatorError::version_not_found(wanted);

  std::unique_ptr<DIR, DirCloser> dir(::opendir(extensions.c_str()));
  if (!dir) return locator_detail::io_error("cannot list directory", extensions, errno);

  // Every entry is looked at, so that the match does not depend on the order
  // of the listing: of several matches the smallest name wins.
  std::optional<std::string> match;
  while (const dirent* entry = ::readdir(dir.get())) {  // a failed read ends the listing
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::filesystem::path path = extensions / name;
    if (!locator_detail::is_directory(path)) continue;
    bool readable = false;
    if (entry_is_symlink(*entry, path, &readable) || !readable) continue;
    const auto version = version_from_dir_name(component, utf8_lossy(name));
    if (!version || *version != wanted) continue;
    if (!match || name < *match) match = std::string(name);
  }
  dir.reset();
  if (!match) return LocatorError::version_not_found(wanted);

  std::filesystem::path found = extensions / *match;
  if (component != Component::Cpp) return found;
  const auto target = cpp_target_dir(env.platform);
  if (!target)
    return LocatorError::unknown_platform("unknown architecture " + std::string(env.platform.arch) + " for " +
                                          std::string(display_name(env.platform.os)));
  std::filesystem::path target_path = found / *target;
  if (locator_detail::metadata_readable(target_path)) return target_path;
  return found;
}

}  // namespace ornix
