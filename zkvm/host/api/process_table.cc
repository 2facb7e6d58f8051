#include "zkvm/host/api/process_table.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace ornix {

std::vector<ProcessEntry> process_table() {
  std::vector<ProcessEntry> out;
  DIR* d = ::opendir("/proc");
  if (d == nullptr) return out;
  while (const dirent* e = ::readdir(d)) {
    char* end = nullptr;
    const long n = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0') continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The name in parentheses may hold anything, so the fields are read after its last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    ProcessEntry entry;
    entry.pid = static_cast<pid_t>(n);
    long parent = 0, group = 0;
    if (!(rest >> entry.state >> parent >> group)) continue;
    entry.parent = static_cast<pid_t>(parent);
    entry.group = static_cast<pid_t>(group);
    out.push_back(entry);
  }
  ::closedir(d);
  return out;
}

}  // namespace ornix
