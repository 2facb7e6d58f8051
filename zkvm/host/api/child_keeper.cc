#include "zkvm/host/api/child_keeper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "common/dir_entries.h"
#include "zkvm/host/api/process_table.h"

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

// Closes the descriptors that are closed on exec anyway, except the keeper's two: another
// keeper's control end among them, held here, would keep that keeper from seeing its starter
// go. Those passed on to a program (no close-on-exec) stay for the child, as exec would leave
// them.
void close_exec_closed(int keep_a, int keep_b) {
  const auto close_if_exec_closed = [&](int fd) {
    if (fd == keep_a || fd == keep_b) return;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) != 0) ::close(fd);
  };
  const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    rlimit lim{};
    const int top = ::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < (1u << 16)
                        ? static_cast<int>(lim.rlim_cur)
                        : 1 << 16;
    for (int fd = 3; fd < top; ++fd) close_if_exec_closed(fd);
    return;
  }
  for_each_dir_entry(dir, [&](const char* name) {
    if (*name < '0' || *name > '9') return;
    int fd = 0;
    for (const char* c = name; *c >= '0' && *c <= '9'; ++c) fd = fd * 10 + (*c - '0');
    if (fd != dir) close_if_exec_closed(fd);
  });
  ::close(dir);
}

void set_disposition(int sig, void (*handler)(int)) {
  struct sigaction sa{};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  ::sigaction(sig, &sa, nullptr);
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
  explicit Keeper(std::chrono::milliseconds grace) : self_(::getpid()), grace_ms_(grace.count()) {}

  void set_child(pid_t child) { child_ = child; }
  bool child_ended() const { return child_ended_; }
  int exit_code() const { return code_; }

  // Reaps every ended child: the started one, and the orphans that came to the keeper.
  void reap() {
    int status = 0;
    for (pid_t p; (p = ::waitpid(-1, &status, WNOHANG)) > 0;) {
      if (p != child_) continue;
      child_ended_ = true;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    }
  }

  // SIGTERM to everything below, the grace, then SIGKILL until nothing is left. Each round of
  // SIGKILL also reaches what was orphaned to the keeper in the round before.
  void end_everything() {
    const bool table = below_.read(self_);
    if (table)
      below_.signal_all(SIGTERM);
    else if (!child_ended_)
      ::kill(child_, SIGTERM);  // no /proc: the child at least
    const int64_t deadline = now_ms() + grace_ms_;
    for (int64_t step = 1; now_ms() < deadline; step = step < 20 ? step * 2 : 20) {
      reap();
      if (!anything_left()) return;
      sleep_ms(step);
    }
    for (int round = 0; round < 10'000; ++round) {
      const bool seen = below_.read(self_);
      if (seen)
        below_.signal_all(SIGKILL);
      else if (!child_ended_)
        ::kill(child_, SIGKILL);
      sleep_ms(round == 0 ? 0 : 5);
      reap();
      // Without /proc nothing but the child can be named, so nothing more can be done.
      if (!anything_left() || (!seen && child_ended_)) return;
    }
  }

 private:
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

}  // namespace

void run_keeper(const KeeperPlan& plan) noexcept {
  const pid_t self = ::getpid();
  // The two pipes above the standard descriptors, so that the child's streams cannot land on
  // them.
  int control = ::fcntl(plan.control, F_DUPFD_CLOEXEC, 3);
  int report = ::fcntl(plan.report, F_DUPFD_CLOEXEC, 3);
  if (control < 0 || report < 0) ::_exit(127);
  for (int i = 0; i < 3; ++i) {
    const int from = plan.streams[i];
    if (from < 0) continue;
    if (from == i)
      ::fcntl(i, F_SETFD, 0);
    else if (::dup2(from, i) < 0) {
      write_report(report, KeeperReport::kFailed, errno);
      ::_exit(127);
    }
  }
  close_exec_closed(control, report);

  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) set_disposition(sig, SIG_DFL);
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
  ::sigprocmask(SIG_SETMASK, &chld, nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    // Should the keeper be killed, the child goes with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != self) ::_exit(127);
    for (const int sig : kEndingSignals) set_disposition(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execvpe(plan.program, plan.argv, plan.envp);
    write_report(report, KeeperReport::kFailed, errno);
    ::_exit(127);
  }
  if (child < 0) {
    write_report(report, KeeperReport::kFailed, errno);
    ::_exit(127);
  }
  write_report(report, KeeperReport::kStarted, child);
  ::close(report);

  Keeper keeper(plan.grace);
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
