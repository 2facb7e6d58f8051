// The processes of the system as /proc shows them, read in one pass.
#pragma once

#include <sys/types.h>

#include <vector>

namespace ornix {

// One process, from /proc/<pid>/stat.
struct ProcessEntry {
  pid_t pid = 0;
  char state = '?';  // 'Z' for a zombie, awaiting its reaper
  pid_t parent = 0;
  pid_t group = 0;
};

// Every process that /proc lists; empty when /proc cannot be read.
std::vector<ProcessEntry> process_table();

}  // namespace ornix
