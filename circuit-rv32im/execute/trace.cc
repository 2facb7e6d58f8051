/*
 * Builds guest memory-write events and delivers trace events to every callback in order. A scoped
 * borrow marks each callback busy during its delivery, so an event reaching it again from inside
 * that delivery is fatal.
 */
#include "circuit-rv32im/execute/trace.h"

#include "common/fatal.h"

namespace ornix::rv32im {

MemorySet memory_set_event(uint32_t addr, uint32_t value) {
  // A value of 0x11223344 gives the region {0x11, 0x22, 0x33, 0x44}.
  return MemorySet{addr, {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                          uint8_t(value)}};
}

// Marks a callback busy for the length of one delivery.
class TraceBorrow {
 public:
  explicit TraceBorrow(TraceCallback& cb) : cb_(cb) {
    if (cb_.busy_) fatal("trace callback already borrowed: an event reached it during its own delivery");
    cb_.busy_ = true;
  }
  ~TraceBorrow() { cb_.busy_ = false; }
  TraceBorrow(const TraceBorrow&) = delete;
  TraceBorrow& operator=(const TraceBorrow&) = delete;

 private:
  TraceCallback& cb_;
};

Status emit_trace_event(const TraceCallbacks& callbacks, const TraceEvent& event) {
  for (const auto& cb : callbacks) {
    // The borrow ends with each iteration, including on the early error return, so a later emit
    // can reach the same callback again.
    TraceBorrow borrow(*cb);
    TraceEvent copy = event;  // every callback gets its own copy
    if (Status st = cb->on_trace_event(copy); !st.ok()) return st;
  }
  return {};
}

}  // namespace ornix::rv32im
