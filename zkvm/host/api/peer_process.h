// Who is at the other end of an accepted loopback TCP connection: the connection is matched,
// through /proc, to the open sockets of a process and of the processes it started.
#pragma once

#include <sys/types.h>

#include <string>

#include "common/error.h"

namespace ornix {

// The kernel's TCP tables of this process's network namespace. Read through "self": a /proc
// mounted with only the process directories (subset=pid) has no /proc/net, but has these.
inline constexpr const char* kTcpTablesDir = "/proc/self/net";

// True when the peer of `connection` (an accepted IPv4 stream on 127.0.0.1) is a socket held
// open by `pid` or by one of its descendants (a wrapper script that starts the server without
// exec). False for any other peer, and when the peer's socket or process is not found. When
// neither TCP table ("tcp", "tcp6" in `tables_dir`) can be read no peer can ever be told, and
// the error says so: "cannot tell which process connected: <table> cannot be read: <cause>".
Result<bool> peer_held_by_process_tree(int connection, pid_t pid, const std::string& tables_dir = kTcpTablesDir);

}  // namespace ornix
