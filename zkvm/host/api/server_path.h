// Which server executable the "ipc" and "actor" kinds start.
#pragma once

#include <string>

#include "common/error.h"

namespace ornix {

// ORNIX_SERVER_PATH when it names a regular file (links followed); else "oxvm" in the
// installed server component of the client's version, or of its patch 0; else the bare name
// "oxvm", looked up in PATH when started. Lookup failures are silent.
Result<std::string> get_server_path();

}  // namespace ornix
