// The "--port" side of `oxvm`: connect to the client, answer its hello, serve one prove or
// compress request, and end with the exit status the client expects (0 after a result).
#pragma once

#include <cstdint>

namespace ornix::oxvm {

inline constexpr const char* kServerVersion = "3.0.6";

int serve_port(uint16_t port);

}  // namespace ornix::oxvm
