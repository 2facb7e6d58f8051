// The entries of an open directory, read with the getdents64 system call into a buffer on the
// stack: no allocation and no library state, so that signal handlers and the child of a fork
// in a threaded process may use it.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace ornix {

// Calls `visit` with the name of each entry of the directory open at `dir_fd`, "." and ".."
// included, from the descriptor's current position to the end. An entry removed while the
// listing is read is simply not listed again.
template <typename Visit>
void for_each_dir_entry(int dir_fd, Visit&& visit) {
  // The head of a Linux directory entry as getdents64 returns it.
  struct DirentHead {
    uint64_t ino;
    int64_t off;
    uint16_t reclen;
    uint8_t type;
    char name[1];
  };
  alignas(8) char buf[4096];
  for (long n; (n = ::syscall(SYS_getdents64, dir_fd, buf, sizeof buf)) > 0;) {
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const DirentHead*>(buf + at);
      at += entry->reclen;
      visit(static_cast<const char*>(entry->name));
    }
  }
}

}  // namespace ornix
