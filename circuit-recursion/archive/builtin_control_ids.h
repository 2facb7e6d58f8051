// The control ids of the built-in recursion programs under each hash suite, as the program
// generator computed them (committed; the archive test regenerates and compares).
#pragma once

#include "circuit-recursion/program/zkr_loader.h"

namespace ornix::recursion {

#include "circuit-recursion/archive/builtin_control_ids.inc"

}  // namespace ornix::recursion
