// The "verify-file" mode: read a receipt file, verify it against the built-in image id and
// compare its journal with the expected value.
#pragma once

#include "host/cli_args.h"

namespace ornix {

// Prints the report and ends the process with the mode's status.
[[noreturn]] void run_verify_file(const VerifyFileMode& mode);

}  // namespace ornix
