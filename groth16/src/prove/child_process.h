// Runs a command from the executable search path with an empty standard input and its
// standard output and standard error discarded, and waits for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/error.h"

namespace ornix::groth16 {

struct ExitStatus {
  std::optional<int> code;  // absent when a signal ended the process
  bool success() const { return code == 0; }
  // "Some(<code>)" or "None".
  std::string describe() const;
};

// An error when the command cannot be started.
Result<ExitStatus> run_quietly(const std::vector<std::string>& argv);

}  // namespace ornix::groth16
