/*
 * Implements the limit: expired, remaining and begin_slice each first fold the clock time since
 * the last reading into spent_, capped per slice, then answer from spent_ and limit_.
 */
#include "zkvm/host/api/running_time_limit.h"

#include <algorithm>
#include <utility>

namespace ornix {

RunningTimeLimit::RunningTimeLimit(std::chrono::milliseconds limit, Now now)
    : now_(std::move(now)), limit_(std::max(limit, std::chrono::milliseconds{0})), last_(now_()) {}

void RunningTimeLimit::count() {
  const Clock::time_point t = now_();
  const Clock::duration took = std::max(t - last_, Clock::duration{});
  // A 100 ms slice returning 5 s later adds min(5 s, 350 ms) = 350 ms; with no slice begun, asked_
  // is zero and at most 250 ms counts.
  spent_ += std::min(took, asked_ + Clock::duration(kSlack));
  last_ = t;
  asked_ = {};
}

bool RunningTimeLimit::expired() {
  count();
  return spent_ >= limit_;
}

std::chrono::milliseconds RunningTimeLimit::left() const {
  return std::chrono::ceil<std::chrono::milliseconds>(std::max(limit_ - spent_, Clock::duration{}));
}

std::chrono::milliseconds RunningTimeLimit::remaining() {
  count();
  return left();
}

std::chrono::milliseconds RunningTimeLimit::begin_slice(std::chrono::milliseconds at_most) {
  count();
  const std::chrono::milliseconds slice =
      std::clamp(std::min(at_most, left()), std::chrono::milliseconds{0}, kMaxSlice);
  asked_ = slice;
  return slice;
}

}  // namespace ornix
