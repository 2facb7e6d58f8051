/*
 * Rebuilds the guest's call stack from the instruction stream. Each instruction's handler
 * classifies the previous instruction's jump, then pushes or pops function frames and inline-scope
 * frames for the new pc. Function frames record the pc of their call in return_addresses_, so a
 * return unwinds to the frame it belongs to. Cycles since the previous instruction, and paging
 * costs, are added to call-tree entries along the current stack's path. rebuild recomputes that
 * path only from the first depth that changed.
 */
#include "zkvm/host/server/exec/profiler/call_tracker.h"

namespace ornix::profiler {

namespace {
constexpr uint32_t kOpcodeJal = 0x6F;
constexpr uint32_t kOpcodeJalr = 0x67;
// Registers 1 and 5 are the RISC-V link registers, ra and t0.
bool is_link(uint32_t reg) { return reg == 1 || reg == 5; }
}  // namespace

// For example, ret (0x00008067) has opcode 0x67, rd 0 and rs1 1, so it classifies as Return; jal
// ra has rd 1 and is a Call.
JumpClass classify_jump(uint32_t insn) {
  const uint32_t opcode = insn & 0x7F;
  const uint32_t rd = (insn >> 7) & 0x1F;
  const uint32_t rs1 = (insn >> 15) & 0x1F;
  if (opcode == kOpcodeJal) return is_link(rd) ? JumpClass::Call : JumpClass::None;
  if (opcode != kOpcodeJalr) return JumpClass::None;
  if (is_link(rd)) {
    // A jalr whose rs1 is not a link register, or is the same link as rd, is a plain call; two
    // different link registers swap a return for a call.
    if (!is_link(rs1) || rs1 == rd) return JumpClass::Call;
    return JumpClass::ReturnThenCall;
  }
  // A register jump that links nothing and returns through no link register counts as a
  // call, so a tail call through a register to a known entry opens a frame.
  return is_link(rs1) ? JumpClass::Return : JumpClass::Call;
}

CallTracker::CallTracker(const FunctionTable& functions, const InlineFrameTable& inline_frames)
    : functions_(functions), inline_frames_(inline_frames) {
  path_.push_back(&root_);
  current_node_ = &root_;
}

void CallTracker::push(const FrameKey& key) {
  // Frames up to the new top's parent keep their nodes; only depth stack_.size() onwards needs a
  // rebuild.
  if (valid_ > stack_.size() + 1) valid_ = stack_.size() + 1;
  stack_.push_back(key);
  changed_ = true;
}

void CallTracker::pop() {
  stack_.pop_back();
  if (valid_ > stack_.size() + 1) valid_ = stack_.size() + 1;
  changed_ = true;
}

void CallTracker::unwind(uint32_t pc) {
  while (!stack_.empty()) {
    const bool function_frame = std::holds_alternative<FunctionFrame>(stack_.back());
    pop();
    if (!function_frame) continue;
    const uint32_t call_site = return_addresses_.back();
    return_addresses_.pop_back();
    // A return lands one instruction after its call, so the frame whose call site is pc - 4 is the
    // last one removed; with no match the stack empties.
    if (call_site == pc - 4) break;
  }
}

bool CallTracker::inline_scope_open(const InlineScope& scope) const {
  const InlineFrame frame{scope.origin, scope.start, scope.end};
  for (size_t i = stack_.size(); i-- > 0;) {
    const auto* f = std::get_if<InlineFrame>(&stack_[i]);
    if (!f) return false;  // only the inline frames above the topmost function frame count
    if (*f == frame) return true;
  }
  return false;
}

void CallTracker::rebuild() {
  const size_t n = stack_.size();
  path_.resize(n + 1);
  slot_.resize(n);
  // Starts at valid_ - 1 because path_[valid_ - 1] is the deepest node still known. For example,
  // three frames with valid_ 2 recompute slot_[1], path_[2], slot_[2] and path_[3]. The stack must
  // be non-empty.
  for (size_t k = valid_ - 1; k < n; ++k) {
    CallNode& node = *path_[k];
    slot_[k] = node.entry_index(stack_[k]);
    path_[k + 1] = &node.child_at(slot_[k]);
  }
  valid_ = n + 1;
  current_node_ = path_[n - 1];
  current_slot_ = slot_[n - 1];
  current_child_ = path_[n];
}

void CallTracker::on_instruction_start(uint64_t cycle, uint32_t pc, uint32_t insn) {
  // Every change of a non-empty stack ends in a rebuild, so the current position is set.
  if (!stack_.empty()) current_node_->entry(current_slot_).cycles += cycle - last_cycle_;

  // Kernel pcs change no frame, so their cycles keep going to the user frame that was current
  // before them.
  if (pc <= kKernelFilterPc) {
    changed_ = false;
    // The jump that led here was the previous instruction, so its effect is applied at its target,
    // this pc.
    switch (classify_jump(last_insn_)) {
      case JumpClass::Call:
        // A call to an address not in the function table opens no frame; the ReturnThenCall case
        // below pushes without this check.
        if (functions_.contains(uint64_t(pc))) {
          push(FunctionFrame{pc});
          // last_pc_ is the call instruction's own pc, which unwind later matches as pc - 4.
          return_addresses_.push_back(last_pc_);
        }
        break;
      case JumpClass::Return:
        unwind(pc);
        break;
      case JumpClass::ReturnThenCall:
        unwind(pc);
        push(FunctionFrame{pc});
        return_addresses_.push_back(last_pc_);
        break;
      case JumpClass::None:
        break;
    }

    // Leave the inline scopes that no longer hold pc.
    while (!stack_.empty()) {
      const auto* f = std::get_if<InlineFrame>(&stack_.back());
      if (!f || (pc >= f->start && pc < f->end)) break;
      pop();
    }

    // Enter the scopes that begin at pc.
    bool scope_start = false;
    if (!inline_frames_.scopes_by_start.empty()) {
      auto it = inline_frames_.scopes_by_start.find(uint64_t(pc));
      if (it != inline_frames_.scopes_by_start.end()) {
        scope_start = true;
        for (const InlineScope& s : it->second)
          if (!inline_scope_open(s)) push(InlineFrame{s.origin, s.start, s.end});
      }
    }

    // rebuild is skipped when nothing moved, so the current position stays on the same entry.
    if ((changed_ || scope_start) && !stack_.empty()) rebuild();
  }

  last_pc_ = pc;
  last_insn_ = insn;
  last_cycle_ = cycle;
}

void CallTracker::on_paging(PagingKind kind, uint64_t cycles) {
  if (stack_.empty()) return;
  CallNode& child = *current_child_;
  // Paging goes to a PagingFrame entry in the node below the top frame, so it shows up as a child
  // of the current call.
  child.entry(child.entry_index(PagingFrame{kind})).cycles += cycles;
}

}  // namespace ornix::profiler
