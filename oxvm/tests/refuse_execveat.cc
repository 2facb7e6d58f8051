// Runs a program under a seccomp filter that refuses execveat alone, with EPERM, and allows
// every other call (as some sandboxes do): refuse_execveat PROGRAM [ARG...]. The filter holds
// for everything the program starts. Exits 77 where no such filter can be installed.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/tests/refuse_call.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: refuse_execveat PROGRAM [ARG...]\n");
    return 2;
  }
  if (!ornix::testing::refuse_call(SYS_execveat, EPERM)) {
    std::perror("refuse_execveat: seccomp");
    return 77;
  }
  ::execv(argv[1], argv + 1);
  std::perror("refuse_execveat: execv");
  return 127;
}
