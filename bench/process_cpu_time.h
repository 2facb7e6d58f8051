// The CPU time of the whole process (all threads, user and system), for counters that a
// loaded machine inflates less than wall time.
#pragma once

#include <sys/resource.h>

namespace ornix {

inline double process_cpu_seconds() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return secs(r.ru_utime) + secs(r.ru_stime);
}

}  // namespace ornix
