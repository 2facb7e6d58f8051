// Trace events of a guest run and the observers that receive them.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "common/error.h"

namespace ornix::rv32im {

struct InstructionStart {
  uint64_t cycle = 0;
  uint32_t pc = 0;
  uint32_t insn = 0;
  bool operator==(const InstructionStart&) const = default;
};
struct RegisterSet {
  uint32_t idx = 0;
  uint32_t value = 0;
  bool operator==(const RegisterSet&) const = default;
};
// A guest word write; region holds the new word most significant byte first.
struct MemorySet {
  uint32_t addr = 0;
  std::vector<uint8_t> region;
  bool operator==(const MemorySet&) const = default;
};
struct PageIn {
  uint64_t cycles = 0;
  bool operator==(const PageIn&) const = default;
};
struct PageOut {
  uint64_t cycles = 0;
  bool operator==(const PageOut&) const = default;
};

using TraceEvent = std::variant<InstructionStart, RegisterSet, MemorySet, PageIn, PageOut>;

// A MemorySet for the word `value` written at byte address `addr`.
MemorySet memory_set_event(uint32_t addr, uint32_t value);

class TraceCallback {
 public:
  virtual ~TraceCallback() = default;
  virtual Status on_trace_event(const TraceEvent& event) = 0;

 private:
  friend Status emit_trace_event(const std::vector<std::shared_ptr<TraceCallback>>&,
                                 const TraceEvent&);
  friend class TraceBorrow;
  bool busy_ = false;  // set while a delivery runs; re-entry is a broken invariant
};

using TraceCallbacks = std::vector<std::shared_ptr<TraceCallback>>;

// Delivers one event to every callback in list order; the first error stops the delivery.
Status emit_trace_event(const TraceCallbacks& callbacks, const TraceEvent& event);

}  // namespace ornix::rv32im
