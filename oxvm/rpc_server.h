// The "--rpc" side of `oxvm`: on the socket given as standard input, one reply frame per
// request frame, until the client shuts the socket down.
#pragma once

namespace ornix::oxvm {

int serve_rpc(int fd);

}  // namespace ornix::oxvm
