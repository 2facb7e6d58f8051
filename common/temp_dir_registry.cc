#include "common/temp_dir_registry.h"

#include "common/dir_entries.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace ornix {
namespace {

// A fixed table, so that a signal handler can walk it without allocating or locking.
constexpr int kSlots = 128;
constexpr size_t kPathBytes = 1024;

enum SlotState : int { kFree, kClaimed, kLive };

enum class SlotKind { kDir, kFile };

struct Slot {
  std::atomic<int> state{kFree};
  pid_t owner = 0;
  SlotKind kind = SlotKind::kDir;
  char path[kPathBytes] = {};
};

Slot g_slots[kSlots];

bool is_dot_or_dotdot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Unlinks the entries of the directory (one level) and then the directory itself, with
// system calls only. Entries that appear while it runs get a few more passes.
void remove_dir_now(const char* path) {
  for (int pass = 0; pass < 4; ++pass) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    bool removed_any = false;
    for_each_dir_entry(fd, [&](const char* name) {
      if (is_dot_or_dotdot(name)) return;
      if (::unlinkat(fd, name, 0) == 0 || ::unlinkat(fd, name, AT_REMOVEDIR) == 0) removed_any = true;
    });
    ::close(fd);
    if (::rmdir(path) == 0 || errno != ENOTEMPTY || !removed_any) return;
  }
}

void on_terminating_signal(int sig) {
  const int saved = errno;
  clean_up_at_process_end();
  // The handler was installed with SA_RESETHAND: the signal, raised again, takes its default
  // action once the handler returns.
  ::raise(sig);
  errno = saved;
}

void clean_up_at_exit() { clean_up_at_process_end(); }

void install_process_hooks() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old{};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    // An ignored signal or one with a handler of someone else's is left as it is.
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction sa{};
    sa.sa_handler = on_terminating_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &sa, nullptr);
  }
  std::atexit(clean_up_at_exit);
}

// The slot that now holds `path` (a directory or a file), or -1 (too long a path, or a full
// table).
int claim_slot(SlotKind kind, const std::string& path) {
  static const bool hooks_installed = (install_process_hooks(), true);
  (void)hooks_installed;
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(path, ec).string();
  if (ec || absolute.size() >= kPathBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kClaimed, std::memory_order_acquire)) continue;
    g_slots[i].owner = ::getpid();
    g_slots[i].kind = kind;
    std::memcpy(g_slots[i].path, absolute.c_str(), absolute.size() + 1);
    g_slots[i].state.store(kLive, std::memory_order_release);
    return i;
  }
  return -1;
}

void release_slot(int slot) {
  if (slot >= 0) g_slots[slot].state.store(kFree, std::memory_order_release);
}

}  // namespace

TempDirRegistration::TempDirRegistration(const std::string& path) : slot_(claim_slot(SlotKind::kDir, path)) {}
TempDirRegistration::~TempDirRegistration() { release_slot(slot_); }

TempFileRegistration::TempFileRegistration(const std::string& path) : slot_(claim_slot(SlotKind::kFile, path)) {}
TempFileRegistration::~TempFileRegistration() { release_slot(slot_); }

void clean_up_at_process_end() noexcept {
  const pid_t self = ::getpid();
  for (Slot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) != kLive || slot.owner != self) continue;
    switch (slot.kind) {
      case SlotKind::kDir:
        remove_dir_now(slot.path);
        break;
      case SlotKind::kFile:
        ::unlink(slot.path);
        break;
    }
  }
}

}  // namespace ornix
