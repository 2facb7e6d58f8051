// A stand-in for a privileged helper that a server may start (as `sudo` is): installed
// set-user-id root, it takes root's ids in full, so that a process of the user who started it
// may no longer signal it. It writes its process id to the file named by its argument (once it
// holds those ids) and sleeps for at most a minute.
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2 || ::setresgid(0, 0, 0) != 0 || ::setresuid(0, 0, 0) != 0) return 3;
  const std::string tmp = std::string(argv[1]) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (f == nullptr) return 4;
  std::fprintf(f, "%d\n", static_cast<int>(::getpid()));
  std::fclose(f);
  if (std::rename(tmp.c_str(), argv[1]) != 0) return 5;
  ::sleep(60);
  return 0;
}
