// The process table as a vector, for callers that may allocate. Kept apart from the
// allocation-free walk, which the keeper program links on its own.
#include "zkvm/host/api/process_table.h"

namespace ornix {

std::vector<ProcessEntry> process_table() {
  std::vector<ProcessEntry> out;
  for_each_process([](const ProcessEntry& p, void* c) { static_cast<std::vector<ProcessEntry>*>(c)->push_back(p); },
                   &out);
  return out;
}

}  // namespace ornix
