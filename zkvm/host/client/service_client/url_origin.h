// Whether two addresses name the same origin: scheme, host and port (default ports filled
// in). The API key goes only to the service's own origin, never to an address on another
// host that a reply names.
#pragma once

#include <string>

namespace ornix {

// False when either address does not parse.
bool same_origin(const std::string& a, const std::string& b);

}  // namespace ornix
