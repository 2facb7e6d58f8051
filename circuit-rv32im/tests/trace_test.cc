// Delivery of trace events: order, copies, errors, re-entry and the paging-event flush.
#include "circuit-rv32im/execute/trace.h"

#include <gtest/gtest.h>

#include "circuit-rv32im/tests/machine_fixture.h"

namespace ornix::rv32im {
namespace {

using namespace testing;

TEST(Trace, FirstErrorStopsTheDelivery) {
  auto first = std::make_shared<RecordingCallback>();
  auto second = std::make_shared<RecordingCallback>();
  // The first callback refuses only PageIn, so PageOut{13} reaches both callbacks and PageIn{322}
  // reaches only the first before delivery stops.
  first->fail_when = [](const TraceEvent& e) { return std::holds_alternative<PageIn>(e); };
  TraceCallbacks both = {first, second};
  ASSERT_TRUE(emit_trace_event(both, PageOut{13}).ok());
  Status st = emit_trace_event(both, PageIn{322});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "callback refused");
  // Two events means the first callback recorded the PageIn it then refused.
  EXPECT_EQ(first->events.size(), 2u);
  EXPECT_EQ(second->events, (std::vector<TraceEvent>{PageOut{13}}));
}

class ReentrantCallback : public TraceCallback {
 public:
  // Emits into the same list that is delivering to it; the test expects the process to exit with
  // code 101 and the message "already borrowed".
  Status on_trace_event(const TraceEvent& event) override { return emit_trace_event(*self, event); }
  TraceCallbacks* self = nullptr;
};

TEST(Trace, ReenteredCallbackIsABrokenInvariant) {
  auto cb = std::make_shared<ReentrantCallback>();
  TraceCallbacks list = {cb};
  cb->self = &list;
  EXPECT_EXIT((void)emit_trace_event(list, PageIn{1}), ::testing::ExitedWithCode(101), "already borrowed");
}

TEST(Trace, FlushDeliversQueuedPagingInOrderAndKeepsItOnError) {
  auto cb = std::make_shared<RecordingCallback>();
  TestMachine m(ImageBuilder().start(0x10000, MACHINE_MODE), {cb});
  // Resume queued the register page's costs: a page-in and a page-out of 23 entries each.
  const size_t queued = m.x->memory().page_events().size();
  EXPECT_EQ(queued, 46u);
  // The 30th event fails, partway through the 46 queued, and the queue must stay whole.
  cb->fail_when = [n = 0](const TraceEvent&) mutable { return ++n == 30; };
  const size_t before = cb->events.size();
  ASSERT_FALSE(m.x->flush_page_events().ok());
  EXPECT_EQ(m.x->memory().page_events().size(), queued);  // unchanged
  cb->fail_when = nullptr;
  // Drops what the failed flush delivered, so that only the second flush's events are checked.
  cb->events.resize(before);
  ASSERT_TRUE(m.x->flush_page_events().ok());
  EXPECT_TRUE(m.x->memory().page_events().empty());
  std::vector<TraceEvent> delivered(cb->events.begin() + long(before), cb->events.end());
  ASSERT_EQ(delivered.size(), queued);
  EXPECT_EQ(delivered.front(), TraceEvent(PageIn{322}));
  // Index 23 is the first page-out: the 23 page-ins are delivered before it.
  EXPECT_EQ(delivered[23], TraceEvent(PageOut{322}));
  EXPECT_EQ(delivered.back(), TraceEvent(PageOut{13}));
}

TEST(Trace, FlushWithoutCallbacksDropsTheQueue) {
  TestMachine m(ImageBuilder().start(0x10000, MACHINE_MODE));
  // With no callbacks, the flush still succeeds and still empties the queue.
  m.x->memory().page_events().push_back({PAGE_EVENT_IN, 322});
  ASSERT_TRUE(m.x->flush_page_events().ok());
  EXPECT_TRUE(m.x->memory().page_events().empty());
}

TEST(Trace, MemorySetRegionIsMostSignificantFirst) {
  // 0x11223344 splits into the bytes 0x11, 0x22, 0x33, 0x44 in that order.
  EXPECT_EQ(memory_set_event(0x20000, 0x11223344), (MemorySet{0x20000, {0x11, 0x22, 0x33, 0x44}}));
}

}  // namespace
}  // namespace ornix::rv32im
