// Preloaded into ornix (LD_PRELOAD), it plays a system that executes no in-memory file
// (memfd_create refuses, as under vm.memfd_noexec=2) and a user who controls the directory
// named by ORNIX_HOSTILE_DIR: every file made there by mkostemp is at once renamed away (to its
// name with ".moved" added) and a FIFO put under its name.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {

int memfd_create(const char*, unsigned int) {
  errno = EACCES;
  return -1;
}

int mkostemp(char* name, int flags) {
  using Real = int (*)(char*, int);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "mkostemp"));
  const int fd = real(name, flags);
  const char* hostile = std::getenv("ORNIX_HOSTILE_DIR");
  if (fd < 0 || hostile == nullptr || std::strncmp(name, hostile, std::strlen(hostile)) != 0) return fd;
  const int saved = errno;
  const std::string moved = std::string(name) + ".moved";
  if (std::rename(name, moved.c_str()) == 0) ::mkfifo(name, 0600);
  errno = saved;
  return fd;
}

}  // extern "C"
