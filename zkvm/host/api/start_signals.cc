#include "zkvm/host/api/start_signals.h"

#include <signal.h>

#include "zkvm/host/keeper/keeper_command.h"
#include "zkvm/host/keeper/raw_disposition.h"

namespace ornix {
namespace {

// Read through the system calls, so that signals 32 and 33, which the C library keeps for
// itself and its calls refuse, are passed on as the job set them too.
StartSignals read_signals() {
  StartSignals s;
  for (int sig = 1; sig <= 64; ++sig)
    if (disposition_is_ignored(sig)) s.ignored |= signal_bit(sig);
  s.blocked = blocked_signals();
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
