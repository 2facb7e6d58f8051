// Call-stack tracking of the guest profiler: follows the guest's call stack from the jumps
// that it executes and charges every instruction's cycles, and every paging cost, to the
// call path in which they were spent.
#pragma once

#include <cstdint>
#include <vector>

#include "zkvm/host/server/exec/profiler/call_tree.h"
#include "zkvm/host/server/exec/profiler/frame.h"

namespace ornix::profiler {

// The highest pc at which the stack may still change; kernel code above it is charged to
// the user frame that was current.
inline constexpr uint32_t kKernelFilterPc = 0xC0000000;

// What the previous instruction did to the call stack, from its link registers.
enum class JumpClass { None, Call, Return, ReturnThenCall };
JumpClass classify_jump(uint32_t insn);

class CallTracker {
 public:
  // Both tables must outlive the tracker; they are only read.
  CallTracker(const FunctionTable& functions, const InlineFrameTable& inline_frames);
  CallTracker(const CallTracker&) = delete;
  CallTracker& operator=(const CallTracker&) = delete;

  void on_instruction_start(uint64_t cycle, uint32_t pc, uint32_t insn);
  void on_paging(PagingKind kind, uint64_t cycles);

  const CallNode& root() const { return root_; }
  const std::vector<FrameKey>& stack() const { return stack_; }
  const std::vector<uint32_t>& return_addresses() const { return return_addresses_; }

 private:
  void push(const FrameKey& key);
  void pop();
  // Removes frames down to the function frame whose call site is pc - 4.
  void unwind(uint32_t pc);
  bool inline_scope_open(const InlineScope& scope) const;
  // Creates the nodes along the stack's path and moves the current position onto it.
  void rebuild();

  const FunctionTable& functions_;
  const InlineFrameTable& inline_frames_;

  std::vector<FrameKey> stack_;              // outermost first
  std::vector<uint32_t> return_addresses_;   // one per function frame on the stack
  CallNode root_;
  // path_[k] is the node of stack_[0..k) and slot_[k] the position of stack_[k] in it, for
  // k below valid_; a push or pop at depth d leaves the first d + 1 nodes valid.
  std::vector<CallNode*> path_;
  std::vector<size_t> slot_;
  size_t valid_ = 1;
  bool changed_ = false;

  CallNode* current_node_ = nullptr;  // the node of the frames below the top
  size_t current_slot_ = 0;           // the top frame's entry in current_node_
  CallNode* current_child_ = nullptr;  // the node of the whole stack, for paging charges

  uint64_t last_cycle_ = 0;
  uint32_t last_pc_ = 0xFFFFFFFF;
  uint32_t last_insn_ = 0;
};

}  // namespace ornix::profiler
