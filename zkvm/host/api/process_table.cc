/*
 * Walks /proc and, for each entry named by a decimal pid, reads its stat text. The state, parent
 * and group parsed from that text are passed to a callback along with the caller's context.
 * Parsing starts after the last ')', because the parenthesized name may itself hold spaces or
 * parentheses.
 */
#include "zkvm/host/api/process_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "common/dir_entries.h"

namespace ornix {
namespace {

// A non-negative decimal number that fits in a pid.
bool parse_pid(const char*& p, const char* end, pid_t& out) {
  const char* start = p;
  int64_t v = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // The check runs at every digit, so v stays below 2^31 and the int64 never overflows.
    if (v > 0x7FFFFFFF) return false;
  }
  out = static_cast<pid_t>(v);
  // An empty run of digits is not a pid.
  return p != start;
}

bool skip_space(const char*& p, const char* end) {
  if (p >= end || *p != ' ') return false;
  ++p;
  return true;
}

}  // namespace

bool parse_process_stat(const char* text, size_t size, ProcessEntry& out) {
  const char* end = text + size;
  const char* close = nullptr;
  for (const char* p = text; p < end; ++p)
    if (*p == ')') close = p;
  // Text with no ')' is rejected.
  if (close == nullptr) return false;
  const char* p = close + 1;
  ProcessEntry e;
  if (!skip_space(p, end) || p >= end) return false;
  e.state = *p++;
  if (!skip_space(p, end) || !parse_pid(p, end, e.parent)) return false;
  if (!skip_space(p, end) || !parse_pid(p, end, e.group)) return false;
  // The output is written only on success, and its pid field is left as the caller set it.
  out.state = e.state;
  out.parent = e.parent;
  out.group = e.group;
  return true;
}

bool for_each_process(void (*visit)(const ProcessEntry&, void*), void* context) {
  const int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  for_each_dir_entry(dir, [&](const char* name) {
    const char* name_end = name;
    while (*name_end != '\0') ++name_end;
    ProcessEntry process;
    const char* digits = name;
    // Names such as "self", or ones with trailing non-digits, are skipped.
    if (!parse_pid(digits, name_end, process.pid) || digits != name_end) return;
    // "<pid>/stat", opened in /proc.
    char path[32];
    size_t len = 0;
    // At most 26 name bytes are copied, leaving room for "/stat" and the NUL in 32 bytes.
    for (const char* c = name; *c != '\0' && len + 6 < sizeof path; ++c) path[len++] = *c;
    for (const char* c = "/stat"; *c != '\0'; ++c) path[len++] = *c;
    path[len] = '\0';
    const int fd = ::openat(dir, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;  // ended since the directory was read
    // The whole text: a name of at most a few dozen bytes and some fifty numbers.
    char stat[4096];
    size_t got = 0;
    for (;;) {
      const ssize_t r = ::read(fd, stat + got, sizeof stat - got);
      if (r > 0) {
        got += static_cast<size_t>(r);
        // Reading stops at end of file, on an error, or when the buffer is full; whatever was read
        // is then parsed.
        if (got < sizeof stat) continue;
      } else if (r < 0 && errno == EINTR) {
        continue;
      }
      break;
    }
    ::close(fd);
    if (parse_process_stat(stat, got, process)) visit(process, context);
  });
  ::close(dir);
  // True once /proc was opened, even if no entry could be parsed.
  return true;
}

}  // namespace ornix
