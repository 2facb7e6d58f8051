#include "zkvm/host/keeper/child_keeper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zkvm/host/api/process_table.h"
#include "zkvm/host/keeper/keeper_command.h"
#include "zkvm/host/keeper/raw_disposition.h"

namespace ornix {
namespace {

int64_t now_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

void sleep_ms(int64_t ms) {
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

void write_report(int fd, int32_t tag, int32_t value) {
  const KeeperReport r{tag, value};
  while (::write(fd, &r, sizeof r) < 0 && errno == EINTR) {
  }
}

constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE};

// The processes below the keeper, from one pass over /proc, in a table mapped once.
class Descendants {
 public:
  // False when /proc cannot be read or the table cannot be made.
  bool read(pid_t self) {
    if (rows_ == nullptr) {
      void* m = ::mmap(nullptr, kCapacity * sizeof(Row), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (m == MAP_FAILED) return false;
      rows_ = static_cast<Row*>(m);
    }
    count_ = 0;
    if (!for_each_process(
            [](const ProcessEntry& p, void* c) {
              auto* d = static_cast<Descendants*>(c);
              if (d->count_ < kCapacity) d->rows_[d->count_++] = Row{p, false};
            },
            this))
      return false;
    // /proc lists processes by id; sorted anyway, so that a parent is found by bisection.
    for (size_t i = 1; i < count_; ++i)
      for (size_t j = i; j > 0 && rows_[j - 1].p.pid > rows_[j].p.pid; --j) {
        const Row t = rows_[j];
        rows_[j] = rows_[j - 1];
        rows_[j - 1] = t;
      }
    // A child may have a smaller id than its parent (ids wrap), so until nothing changes.
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t i = 0; i < count_; ++i) {
        Row& r = rows_[i];
        if (r.below) continue;
        const Row* parent = find(r.p.parent);
        if (r.p.parent == self || (parent != nullptr && parent->below)) {
          r.below = true;
          changed = true;
        }
      }
    }
    return true;
  }

  // Signals every live process below.
  void signal_all(int sig) const {
    for (size_t i = 0; i < count_; ++i)
      if (rows_[i].below && live(rows_[i].p)) ::kill(rows_[i].p.pid, sig);
  }

  bool any_live() const {
    for (size_t i = 0; i < count_; ++i)
      if (rows_[i].below && live(rows_[i].p)) return true;
    return false;
  }

 private:
  struct Row {
    ProcessEntry p;
    bool below;
  };
  static constexpr size_t kCapacity = 1 << 16;
  // An ended process that its parent has not reaped yet counts as gone.
  static bool live(const ProcessEntry& p) { return p.state != 'Z' && p.state != 'X'; }
  const Row* find(pid_t pid) const {
    size_t lo = 0, hi = count_;
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (rows_[mid].p.pid < pid)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo < count_ && rows_[lo].p.pid == pid ? &rows_[lo] : nullptr;
  }
  Row* rows_ = nullptr;
  size_t count_ = 0;
};

class Keeper {
 public:
  explicit Keeper(int64_t grace_ms) : self_(::getpid()), grace_ms_(grace_ms) {}

  void set_child(pid_t child) { child_ = child; }
  bool child_ended() const { return child_ended_; }
  int exit_code() const { return code_; }

  // Reaps every ended child: the started one, and the orphans that came to the keeper. False
  // when the keeper has no child left at all, ended or running.
  bool reap() {
    int status = 0;
    for (;;) {
      const pid_t p = ::waitpid(-1, &status, WNOHANG);
      if (p == 0) return true;
      if (p < 0) return errno != ECHILD;
      if (p != child_) continue;
      child_ended_ = true;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    }
  }

  // SIGTERM to everything below, the grace, then SIGKILL until nothing is left, for at most
  // kKillPhaseMs; then every ended process is reaped. Each round of SIGKILL also reaches what was
  // orphaned to the keeper in the round before. What cannot be ended within that time (a process
  // the keeper may not signal) is left as it is: the phases are bounded in time, not in rounds,
  // so the teardown lasts as long whatever the number of processes on the machine.
  void end_everything() {
    const bool table = below_.read(self_);
    if (table)
      below_.signal_all(SIGTERM);
    else if (!child_ended_)
      ::kill(child_, SIGTERM);  // no /proc: the child at least
    const int64_t grace_end = now_ms() + grace_ms_;
    for (int64_t step = 1; now_ms() < grace_end; step = step < 20 ? step * 2 : 20) {
      reap();
      if (!anything_left()) return reap_all(now_ms() + kFinalReapMs);
      sleep_ms(step);
    }
    const int64_t kill_end = now_ms() + kKillPhaseMs;
    for (bool first = true;; first = false) {
      const bool seen = below_.read(self_);
      if (seen)
        below_.signal_all(SIGKILL);
      else if (!child_ended_)
        ::kill(child_, SIGKILL);
      sleep_ms(first ? 0 : 5);
      reap();
      // Without /proc nothing but the child can be named, so nothing more can be done.
      if (!anything_left() || (!seen && child_ended_) || now_ms() >= kill_end) break;
    }
    reap_all(std::min(now_ms() + kFinalReapMs, kill_end + kFinalReapMs / 4));
  }

 private:
  static constexpr int64_t kKillPhaseMs = 2500;
  static constexpr int64_t kFinalReapMs = 2000;

  // Nothing below runs any more, but what has ended may not be reaped yet: a process that has
  // just died, and what was below it, which comes to the keeper as it dies. Left behind, each
  // would be a zombie handed to init. Reaped until the keeper has no child left, or until
  // `deadline` (without /proc a process that still runs may have gone unseen, and one that
  // could not be ended still runs).
  void reap_all(int64_t deadline) {
    for (bool first = true; reap() && now_ms() < deadline; first = false) sleep_ms(first ? 0 : 5);
  }

  bool anything_left() {
    if (below_.read(self_)) return below_.any_live();
    if (!child_ended_) return true;
    siginfo_t info{};  // children of the keeper's own, at least, are seen without /proc
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
  }
  pid_t self_;
  int64_t grace_ms_;
  pid_t child_ = -1;
  bool child_ended_ = false;
  int code_ = 0;
  Descendants below_;
};

// PATH as execvp reads it: the environment's, else the system's default.
const char* search_path() {
  const char* path = ::getenv("PATH");
  return path != nullptr ? path : "/bin:/usr/bin";
}

// The child, in the keeper's fork: the dispositions and mask it was to start with, then its
// program. Returns the error number of a failed start.
int start_child(const KeeperPlan& plan, pid_t keeper) {
  // Should the keeper be killed, the child goes with it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != keeper) return ESRCH;
  for (int sig = 1; sig <= 64; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP)
      set_disposition(sig, (plan.ignored & signal_bit(sig)) != 0 ? SIG_IGN : SIG_DFL);
  uint64_t blocked = plan.blocked;
  ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &blocked, nullptr, sizeof blocked);
  return execute_without_shell(plan.program, plan.argv, plan.envp);
}

}  // namespace

int execute_without_shell(const char* program, char* const* argv, char* const* envp) noexcept {
  if (program == nullptr || *program == '\0') return ENOENT;
  if (std::strchr(program, '/') != nullptr) {
    ::execve(program, argv, envp);
    return errno;
  }
  const size_t name_len = std::strlen(program);
  bool denied = false;
  for (const char* dir = search_path();;) {
    const char* end = std::strchr(dir, ':');
    if (end == nullptr) end = dir + std::strlen(dir);
    // An empty entry of PATH is the working directory.
    const size_t dir_len = end == dir ? 1 : static_cast<size_t>(end - dir);
    char candidate[4096];
    if (dir_len + 1 + name_len < sizeof candidate) {
      std::memcpy(candidate, end == dir ? "." : dir, dir_len);
      candidate[dir_len] = '/';
      std::memcpy(candidate + dir_len + 1, program, name_len + 1);
      ::execve(candidate, argv, envp);
      switch (errno) {
        case EACCES: denied = true; break;
        case ENOENT:
        case ENOTDIR:
        case ESTALE:
        case ENODEV:
        case ETIMEDOUT: break;
        default: return errno;  // ENOEXEC among them: found, but not a program
      }
    }
    if (*end == '\0') break;
    dir = end + 1;
  }
  return denied ? EACCES : ENOENT;
}

void run_keeper(const KeeperPlan& plan) noexcept {
  const pid_t self = ::getpid();
  // Executed from memory, the keeper would be named after a descriptor number.
  ::prctl(PR_SET_NAME, "ornix-keeper");
  // Its two pipes are the keeper's own: the child must not hold them.
  const int control = plan.control, report = plan.report;
  if (::fcntl(control, F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(report, F_SETFD, FD_CLOEXEC) != 0) ::_exit(127);

  // The keeper shares the job's fate: what the job ignores it ignores too, besides the signals
  // that end a job, which it must outlive to do its work. SIGCHLD stays at its default whatever
  // the job does with it, since an ignored SIGCHLD would leave the keeper no child to wait for
  // (the child still gets it as the job had it).
  for (int sig = 1; sig <= 64; ++sig)
    if ((plan.ignored & signal_bit(sig)) != 0 && sig != SIGCHLD && sig != SIGKILL && sig != SIGSTOP)
      set_disposition(sig, SIG_IGN);
  for (const int sig : kEndingSignals) set_disposition(sig, SIG_IGN);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  const int child_ended = ::signalfd(-1, &chld, SFD_CLOEXEC | SFD_NONBLOCK);
  if (child_ended < 0) {
    write_report(report, KeeperReport::kFailed, errno);
    ::_exit(127);
  }

  const pid_t child = ::fork();
  if (child == 0) {
    write_report(report, KeeperReport::kFailed, start_child(plan, self));
    ::_exit(127);
  }
  if (child < 0) {
    write_report(report, KeeperReport::kFailed, errno);
    ::_exit(127);
  }
  // Started with every signal blocked: from here on what the job blocks, and SIGCHLD, which the
  // descriptor reads.
  uint64_t blocked = plan.blocked | signal_bit(SIGCHLD);
  ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &blocked, nullptr, sizeof blocked);
  write_report(report, KeeperReport::kStarted, child);
  ::close(report);

  Keeper keeper(plan.grace_ms);
  keeper.set_child(child);
  pollfd watch[2] = {{control, POLLIN, 0}, {child_ended, POLLIN, 0}};
  for (;;) {
    if (::poll(watch, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    signalfd_siginfo info[8];
    while (::read(child_ended, info, sizeof info) > 0) {
    }
    keeper.reap();
    if (keeper.child_ended()) break;
    if (watch[0].revents != 0) {
      char byte;
      const ssize_t n = ::read(control, &byte, 1);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
  }
  keeper.end_everything();
  ::_exit(keeper.exit_code());
}

}  // namespace ornix
