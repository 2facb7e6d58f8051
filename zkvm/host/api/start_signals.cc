#include "zkvm/host/api/start_signals.h"

#include <signal.h>

#include "zkvm/host/keeper/keeper_command.h"

namespace ornix {
namespace {

StartSignals read_signals() {
  StartSignals s;
  sigset_t mask;
  const bool have_mask = ::pthread_sigmask(SIG_BLOCK, nullptr, &mask) == 0;
  for (int sig = 1; sig < NSIG && sig <= 64; ++sig) {
    struct sigaction sa{};
    if (::sigaction(sig, nullptr, &sa) == 0 && (sa.sa_flags & SA_SIGINFO) == 0 && sa.sa_handler == SIG_IGN)
      s.ignored |= signal_bit(sig);
    if (have_mask && sigismember(&mask, sig) == 1) s.blocked |= signal_bit(sig);
  }
  return s;
}

// A process started with SIGCHLD ignored has its children reaped by the system, so none of its
// own waits for a child could succeed. It takes SIGCHLD at its default, once the start's set has
// been read, so that what it starts still gets SIGCHLD as the job had it.
StartSignals read_signals_and_take_child_exits() {
  const StartSignals s = read_signals();
  if ((s.ignored & signal_bit(SIGCHLD)) != 0) ::signal(SIGCHLD, SIG_DFL);
  return s;
}

// Initialised before main, on the thread that exec started, before this process installs
// anything of its own.
const StartSignals g_at_start = read_signals_and_take_child_exits();

}  // namespace

const StartSignals& signals_at_start() { return g_at_start; }

}  // namespace ornix
