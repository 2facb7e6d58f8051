// The accounting of a running-time limit on a clock of the test's own: each slice counts what
// it took, but at most what it asked for and the slack, so a stop counts as a normal slice
// while a wait that goes on at any pace still ends.
#include "zkvm/host/api/running_time_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace ornix {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A slice that takes just what it asked for.
constexpr int kAsAsked = -1;

// The tables' times are written for slices of at most 100 ms and a slack of 250 ms.
static_assert(RunningTimeLimit::kMaxSlice == milliseconds(100) && RunningTimeLimit::kSlack == milliseconds(250));

TEST(RunningTimeLimit, EachSliceCountsWhatItTookButAtMostWhatItAskedAndTheSlack) {
  // Times in milliseconds.
  const struct {
    const char* name;
    int limit;
    int before;              // from the start to the first look at the clock
    std::vector<int> took;   // by slice, the last one repeated; kAsAsked: what it asked for
    std::vector<int> asked;  // what the slices asked for, until the limit is spent
    int spent;               // the running time counted when the limit is spent
  } cases[] = {
      {"slices at normal pace reach the limit at the limit", 500, 0, {kAsAsked}, {100, 100, 100, 100, 100}, 500},
      {"the last slice asks only what is left", 250, 0, {kAsAsked}, {100, 100, 50}, 250},
      {"a slice with a huge gap counts as capped", 700, 0, {kAsAsked, 12'000, kAsAsked}, {100, 100, 100, 100, 50},
       700},
      {"a gap before the first slice counts as the slack", 400, 12'000, {kAsAsked}, {100, 50}, 400},
      {"a slice late by less than the slack counts in full", 500, 0, {300}, {100, 100}, 600},
      {"a slice late by more than the slack counts as capped", 1000, 0, {5'000}, {100, 100, 100}, 1050},
      {"slices that end early count what they took", 100, 0, {40}, {100, 60, 20}, 120},
      {"a limit of nothing is spent at once", 0, 0, {kAsAsked}, {}, 0},
  };
  for (const auto& c : cases) {
    Clock::time_point now{};
    RunningTimeLimit limit(milliseconds(c.limit), [&] { return now; });
    now += milliseconds(c.before);
    std::vector<int> asked;
    while (!limit.expired() && asked.size() <= c.asked.size()) {
      const int slice = static_cast<int>(limit.begin_slice().count());
      const int took = c.took[std::min(asked.size(), c.took.size() - 1)];
      asked.push_back(slice);
      now += milliseconds(took == kAsAsked ? slice : took);
    }
    EXPECT_EQ(asked, c.asked) << c.name;
    EXPECT_EQ(std::chrono::duration_cast<milliseconds>(limit.spent()).count(), c.spent) << c.name;
    EXPECT_EQ(limit.remaining().count(), 0) << c.name;
    EXPECT_EQ(limit.begin_slice().count(), 0) << c.name;
  }
}

// A slice asks for no more than its caller allows, nor than kMaxSlice; time spent outside any
// slice counts at most the slack, however long it was.
TEST(RunningTimeLimit, ASliceIsAtMostWhatTheCallerAllowsAndTimeOutsideSlicesAtMostTheSlack) {
  Clock::time_point now{};
  RunningTimeLimit limit(milliseconds(1000), [&] { return now; });
  EXPECT_EQ(limit.begin_slice(milliseconds(20)), milliseconds(20));
  EXPECT_EQ(limit.begin_slice(milliseconds(5'000)), RunningTimeLimit::kMaxSlice);
  now += milliseconds(12'000);
  EXPECT_EQ(limit.remaining(), milliseconds(1000) - RunningTimeLimit::kMaxSlice - RunningTimeLimit::kSlack);
  now += milliseconds(12'000);
  EXPECT_EQ(limit.remaining(), milliseconds(1000) - RunningTimeLimit::kMaxSlice - 2 * RunningTimeLimit::kSlack);
  EXPECT_FALSE(limit.expired());
}

}  // namespace
}  // namespace ornix
