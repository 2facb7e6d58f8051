#include "zkvm/host/api/peer_process.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "zkvm/host/api/io_error.h"
#include "zkvm/host/api/process_table.h"

namespace ornix {
namespace {

// An endpoint as the tcp table writes it: the address as raw 32-bit words in hexadecimal, then
// the port. In the tcp6 table an IPv4 peer (a dual-stack socket) shows as ::ffff:a.b.c.d.
std::string endpoint_hex(const sockaddr_in& a, bool v6) {
  uint32_t addr = 0;
  std::memcpy(&addr, &a.sin_addr.s_addr, 4);
  uint32_t mapped = 0;
  const uint8_t ffff[4] = {0, 0, 0xFF, 0xFF};
  std::memcpy(&mapped, ffff, 4);
  char buf[64];
  if (v6)
    std::snprintf(buf, sizeof buf, "0000000000000000%08X%08X:%04X", mapped, addr, ntohs(a.sin_port));
  else
    std::snprintf(buf, sizeof buf, "%08X:%04X", addr, ntohs(a.sin_port));
  return buf;
}

// The socket inode of the connection from `local` to `remote` in one TCP table, nothing when
// the table has no such connection, or the error of a table that cannot be read.
Result<std::optional<std::string>> socket_inode(const std::string& table, const std::string& local,
                                                const std::string& remote) {
  std::ifstream in(table);
  if (!in) return os_error(errno).with_context(table + " cannot be read");
  std::string line;
  std::getline(in, line);  // the column titles
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, l, r, skip, inode;
    fields >> slot >> l >> r;
    if (l != local || r != remote) continue;
    for (int i = 0; i < 6; ++i) fields >> skip;  // state, queues, timer, retransmits, uid, timeout
    fields >> inode;
    if (!inode.empty() && inode != "0") return std::optional<std::string>(inode);
  }
  return std::optional<std::string>();
}

bool holds_socket(pid_t pid, const std::string& link) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool found = false;
  char target[64];
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const ssize_t n = ::readlinkat(::dirfd(d), e->d_name, target, sizeof target);
    if (n > 0 && static_cast<size_t>(n) == link.size() && std::memcmp(target, link.data(), link.size()) == 0) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// The processes below `pid`, nearest first, from one pass over the process table.
std::vector<pid_t> descendants_of(pid_t pid) {
  std::unordered_multimap<pid_t, pid_t> children;
  for (const ProcessEntry& p : process_table()) children.emplace(p.parent, p.pid);
  std::vector<pid_t> out;
  std::vector<pid_t> pending{pid};
  // Bounded: a table read while processes come and go may even hold a cycle.
  for (size_t i = 0; i < pending.size() && pending.size() < 65536; ++i) {
    const auto [first, last] = children.equal_range(pending[i]);
    for (auto it = first; it != last; ++it) {
      pending.push_back(it->second);
      out.push_back(it->second);
    }
  }
  return out;
}

// True when the socket of that inode is open in `pid` or in one of its descendants.
bool held_by_tree(const std::string& inode, pid_t pid) {
  const std::string link = "socket:[" + inode + "]";
  if (holds_socket(pid, link)) return true;
  for (pid_t p : descendants_of(pid))
    if (holds_socket(p, link)) return true;
  return false;
}

}  // namespace

Result<bool> peer_held_by_process_tree(int connection, pid_t pid, const std::string& tables_dir) {
  sockaddr_in mine{}, peer{};
  socklen_t len = sizeof mine;
  if (::getsockname(connection, reinterpret_cast<sockaddr*>(&mine), &len) != 0 || mine.sin_family != AF_INET)
    return false;
  len = sizeof peer;
  if (::getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET)
    return false;
  // The peer's own socket: local address = our peer address, remote = our address.
  auto v4 = socket_inode(tables_dir + "/tcp", endpoint_hex(peer, false), endpoint_hex(mine, false));
  if (v4 && *v4) return held_by_tree(**v4, pid);
  auto v6 = socket_inode(tables_dir + "/tcp6", endpoint_hex(peer, true), endpoint_hex(mine, true));
  if (v6 && *v6) return held_by_tree(**v6, pid);
  if (!v4 && !v6) return std::move(v4).error().with_context("cannot tell which process connected");
  return false;
}

}  // namespace ornix
