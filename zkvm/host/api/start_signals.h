// The signal dispositions and mask that this process was started with, read before main runs.
// A started program gets them, as exec would have passed them on: a job that ignores a signal
// (nohup ignores SIGHUP, a shell's background job SIGINT and SIGQUIT) keeps ignoring it in the
// server, while what this process changed for itself later (SIGPIPE ignored, its handlers) is
// not passed on. SIGCHLD is the one change made at start: started ignored, it is taken at its
// default here, as this process's waits for its children need it, and passed on ignored.
#pragma once

#include <cstdint>

namespace ornix {

struct StartSignals {
  uint64_t ignored = 0;  // bit n-1: signal n was ignored
  uint64_t blocked = 0;  // bit n-1: signal n was blocked
};

const StartSignals& signals_at_start();

}  // namespace ornix
