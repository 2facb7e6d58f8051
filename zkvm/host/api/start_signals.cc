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

// Initialised before main, on the thread that exec started, before this process installs
// anything of its own.
const StartSignals g_at_start = read_signals();

}  // namespace

const StartSignals& signals_at_start() { return g_at_start; }

}  // namespace ornix
