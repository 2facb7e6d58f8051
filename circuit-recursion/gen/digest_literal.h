// A digest as the C++ initializer the generators write into their committed id tables:
// Digest{{0x........, ...}}.
#pragma once

#include <string>

#include "core/digest.h"

namespace ornix::recursion {

std::string digest_literal(const Digest& d);

}  // namespace ornix::recursion
