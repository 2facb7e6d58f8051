// Who is at the other end of an accepted loopback TCP connection: the connection is matched,
// through /proc, to the open sockets of a process and of the processes it started.
#pragma once

#include <sys/types.h>

namespace ornix {

// True when the peer of `connection` (an accepted IPv4 stream on 127.0.0.1) is a socket held
// open by `pid` or by one of its descendants (a wrapper script that starts the server without
// exec). False for any other peer, and whenever the answer cannot be found.
bool peer_held_by_process_tree(int connection, pid_t pid);

}  // namespace ornix
