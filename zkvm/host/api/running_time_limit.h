// A time limit that counts only time in which this process was running. A wait under the
// limit is cut into short slices, and each slice counts the time it took, but at most what it
// asked for plus a small slack: a slice in which this process was stopped (Ctrl-Z of its job,
// SIGSTOP, a suspended machine) counts as a normal slice, however long the stop lasted, while
// a peer that hangs is still given up after about the limit. Time between slices (the work
// between two waits, or a stop there) counts the same way, as a slice that asked for nothing.
//
// Use: look with `expired()` whether the limit is spent, else wait at most `begin_slice()`
// for what is awaited, and look again.
#pragma once

#include <chrono>
#include <functional>

namespace ornix {

class RunningTimeLimit {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  // The numbers, in one place. A stop of any length counts as at most kMaxSlice + kSlack
  // (350 ms, against limits of 5 and 10 seconds), and a wait in slices of 100 ms wakes this
  // process only ten times a second.
  //
  // The longest slice a wait is cut into.
  static constexpr std::chrono::milliseconds kMaxSlice{100};
  // What a slice may count beyond what it asked for. A loaded machine wakes a process late by
  // up to some tens of milliseconds; that lateness still counts, so that a hang is given up in
  // about the limit there too. Only the part of a slice beyond this is taken as a stop.
  static constexpr std::chrono::milliseconds kSlack{250};

  // The limit starts now, as `now` tells it (a test passes a clock of its own).
  explicit RunningTimeLimit(std::chrono::milliseconds limit, Now now = [] { return Clock::now(); });

  // Counts the time since the last look at the clock, then starts a slice: its length, at most
  // `at_most`, kMaxSlice and what is left of the limit (rounded up to a whole millisecond);
  // zero once the limit is spent.
  std::chrono::milliseconds begin_slice(std::chrono::milliseconds at_most = kMaxSlice);
  // Counts the time since the last look at the clock: true once the limit is spent.
  bool expired();
  // Counts the time since the last look at the clock: what is left of the limit, rounded up.
  std::chrono::milliseconds remaining();
  // The running time counted so far.
  Clock::duration spent() const { return spent_; }

 private:
  void count();
  std::chrono::milliseconds left() const;

  Now now_;
  Clock::duration limit_;
  Clock::duration spent_{};
  Clock::time_point last_;   // the last look at the clock
  Clock::duration asked_{};  // what the slice begun at `last_` asked for, zero for none
};

}  // namespace ornix
