#include "host/process_start.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/temp_dir_registry.h"

namespace ornix {

namespace {

// The main thread's stack: its lowest usable address, and the extent of the guard area below
// it in which a fault counts as an overflow (the kernel keeps a gap of 256 pages there).
uintptr_t g_stack_low = 0;
uintptr_t g_guard_bytes = 0;

void write_stderr(const char* text) {
  size_t len = std::strlen(text);
  while (len > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, len);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    text += n;
    len -= static_cast<size_t>(n);
  }
}

void on_fault(int sig, siginfo_t* info, void*) {
  const uintptr_t addr = reinterpret_cast<uintptr_t>(info->si_addr);
  if (g_stack_low != 0 && addr < g_stack_low + 4096 && addr + g_guard_bytes >= g_stack_low) {
    write_stderr("\nfatal: thread 'main' has overflowed its stack\n");
    clean_up_at_process_end();
    ::_exit(101);
  }
  // Not an overflow: let the default action (a core dump) happen on return.
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
}

void on_out_of_memory() {
  write_stderr("out of memory: a memory allocation failed\n");
  clean_up_at_process_end();
  ::_exit(1);
}

}  // namespace

void install_out_of_memory_handler() { std::set_new_handler(on_out_of_memory); }

void make_standard_streams_valid() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, which is `fd` itself.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened != fd) std::abort();
  }
  ::signal(SIGPIPE, SIG_IGN);
}

void install_stack_overflow_guard() {
  const long page = ::sysconf(_SC_PAGESIZE);
  pthread_attr_t attr;
  if (::pthread_getattr_np(::pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    size_t size = 0;
    size_t guard = 0;
    if (::pthread_attr_getstack(&attr, &addr, &size) == 0) g_stack_low = reinterpret_cast<uintptr_t>(addr);
    ::pthread_attr_getguardsize(&attr, &guard);
    g_guard_bytes = (guard > 0 ? guard : 0) + 256 * static_cast<uintptr_t>(page);
    ::pthread_attr_destroy(&attr);
  }

  // The handler runs on its own stack, since the faulting one has no room left.
  const size_t alt_size = static_cast<size_t>(SIGSTKSZ) + 64 * 1024;
  void* alt = ::mmap(nullptr, alt_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (alt == MAP_FAILED) return;
  stack_t ss{};
  ss.ss_sp = alt;
  ss.ss_size = alt_size;
  if (::sigaltstack(&ss, nullptr) != 0) return;

  struct sigaction sa{};
  sa.sa_sigaction = on_fault;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGSEGV, &sa, nullptr);
  ::sigaction(SIGBUS, &sa, nullptr);
}

}  // namespace ornix
