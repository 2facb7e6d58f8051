// The keeper program: its command line (keeper_command.h) read into a plan, then the keeper.
// Started by ChildProcess::spawn only; anything else on its command line is a usage error.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "zkvm/host/keeper/child_keeper.h"
#include "zkvm/host/keeper/keeper_command.h"

// The keeper's environment is handed to the child as its own.
extern char** environ;

namespace {

// Accepts only a whole, non-empty number in `base` up to `max`: "12x" leaves end at 'x' and fails,
// and an overflow sets ERANGE in errno, cleared first so an earlier error does not count.
bool parse(const char* text, int base, uint64_t max, uint64_t& out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, base);
  if (errno != 0 || *end != '\0' || v > max) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ornix;
  uint64_t control = 0, report = 0, grace = 0, ignored = 0, blocked = 0;
  // PROGRAM sits at position 6, so at least seven arguments are needed; descriptors stay within
  // int, and the grace is capped at 86,400,000 ms.
  if (argc <= kKeeperArgProgram || !parse(argv[kKeeperArgControl], 10, 0x7FFFFFFF, control) ||
      !parse(argv[kKeeperArgReport], 10, 0x7FFFFFFF, report) ||
      !parse(argv[kKeeperArgGraceMs], 10, 86'400'000, grace) ||
      !parse(argv[kKeeperArgIgnored], 16, UINT64_MAX, ignored) ||
      !parse(argv[kKeeperArgBlocked], 16, UINT64_MAX, blocked)) {
    static const char kUsage[] = "ornix-keeper: started by ornix only\n";
    (void)!::write(STDERR_FILENO, kUsage, sizeof kUsage - 1);
    return 101;
  }
  KeeperPlan plan;
  plan.program = argv[kKeeperArgProgram];
  // The child's argv starts at PROGRAM and ends with the null that ends main's argv.
  plan.argv = argv + kKeeperArgProgram;
  plan.envp = environ;
  plan.control = static_cast<int>(control);
  plan.report = static_cast<int>(report);
  plan.grace_ms = static_cast<int64_t>(grace);
  plan.ignored = ignored;
  plan.blocked = blocked;
  run_keeper(plan);
}
