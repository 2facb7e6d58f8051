// Signal dispositions (SIG_DFL or SIG_IGN) and the signal mask through the system calls
// themselves, with no library state: safe in a process that shares its starter's memory until
// it executes, and able to reach the C library's own two signals (32 and 33), which its
// sigaction refuses.
#pragma once

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace ornix {

// The kernel's struct sigaction where it has a restorer field. Where it has none (riscv64),
// the handler and flags still lie first, the restorer's place reads as the mask when it is
// written (null: an empty mask) and the mask's place is unused when it is read.
struct RawSigaction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  uint64_t mask;
};

// Uninstrumented, as it runs on a stack the sanitizers do not know.
__attribute__((no_sanitize("address", "undefined"))) inline void set_disposition(int sig, void (*handler)(int)) {
  RawSigaction sa{handler, 0, nullptr, 0};
  ::syscall(SYS_rt_sigaction, sig, &sa, nullptr, sizeof sa.mask);
}

// True when signal `sig` is ignored. As the kernel decides it, and as exec passes it on: the
// handler is SIG_IGN, whatever the flags.
inline bool disposition_is_ignored(int sig) {
  RawSigaction sa{};
  return ::syscall(SYS_rt_sigaction, sig, nullptr, &sa, sizeof sa.mask) == 0 && sa.handler == SIG_IGN;
}

// The calling thread's signal mask, bit n-1 for signal n; 0 where it cannot be read.
inline uint64_t blocked_signals() {
  uint64_t mask = 0;
  return ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, nullptr, &mask, sizeof mask) == 0 ? mask : 0;
}

}  // namespace ornix
