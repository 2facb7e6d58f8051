// A signal's disposition (SIG_DFL or SIG_IGN) set through the system call itself, with no
// library state: safe in a process that shares its starter's memory until it executes, and
// able to reach the C library's own two signals (32 and 33), which its sigaction refuses.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace ornix {

// Uninstrumented, as it runs on a stack the sanitizers do not know.
__attribute__((no_sanitize("address", "undefined"))) inline void set_disposition(int sig, void (*handler)(int)) {
  struct {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    uint64_t mask;
  } sa{handler, 0, nullptr, 0};
  ::syscall(SYS_rt_sigaction, sig, &sa, nullptr, sizeof sa.mask);
}

}  // namespace ornix
