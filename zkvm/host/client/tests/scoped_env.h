// Sets and unsets process environment variables for one test and restores them afterwards.
// Proxy variables are always unset, so that requests to 127.0.0.1 go straight to the fake.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ornix::vantor_fake {

using EnvSetting = std::pair<std::string, std::optional<std::string>>;  // nullopt: unset

class ScopedEnv {
 public:
  explicit ScopedEnv(const std::vector<EnvSetting>& settings) {
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      apply({proxy, std::nullopt});
    for (const auto& s : settings) apply(s);
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void apply(const EnvSetting& s) {
    if (!saved_.count(s.first)) {
      const char* old = std::getenv(s.first.c_str());
      saved_[s.first] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (s.second)
      ::setenv(s.first.c_str(), s.second->c_str(), 1);
    else
      ::unsetenv(s.first.c_str());
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace ornix::vantor_fake
