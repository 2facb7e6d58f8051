// The processes of the system as /proc shows them, read in one pass.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <vector>

namespace ornix {

// One process, from /proc/<pid>/stat.
struct ProcessEntry {
  pid_t pid = 0;
  char state = '?';  // 'Z' for a zombie, awaiting its reaper
  pid_t parent = 0;
  pid_t group = 0;
};

// The fields of a /proc/<pid>/stat text after the process name. The name, in parentheses, may
// hold anything a process chooses (spaces, parentheses, newlines, text that looks like
// fields), so it ends at the last ')' of the whole text. False when the text is not of that
// form. Allocates nothing, so that a process that may not allocate can use it.
bool parse_process_stat(const char* text, size_t size, ProcessEntry& out);

// Calls `visit` with every process that /proc lists, with system calls only and no allocation
// (a forked child of a threaded process may use it). False when /proc cannot be read.
bool for_each_process(void (*visit)(const ProcessEntry&, void*), void* context);

// Every process that /proc lists; empty when /proc cannot be read.
std::vector<ProcessEntry> process_table();

}  // namespace ornix
