// Call-stack tracking of the guest profiler: event sequences and the call trees they leave.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "zkvm/host/server/exec/profiler/call_tracker.h"
#include "zkvm/tests/profiler_test_util.h"

namespace ornix::profiler {
namespace {

// ---- instruction words
uint32_t jal(uint32_t rd) { return rd << 7 | 0x6F; }
// Both builders leave the immediate at zero, so the word never holds a jump's target; the pc of
// the following event shows where each jump landed. The fields sit at their RISC-V places: rd at
// bit 7, funct3 at bit 12, rs1 at bit 15, with opcode 0x6F for jal and 0x67 for jalr.
uint32_t jalr(uint32_t rd, uint32_t rs1, uint32_t funct3 = 0) { return rs1 << 15 | funct3 << 12 | rd << 7 | 0x67; }
// These words are not jumps, and classify_jump must map each of them to None: addi x0,x0,0, ecall,
// mret and beq with a zero offset. In the sequences below a beq acts as a taken branch, because
// the next event's pc can be set freely.
constexpr uint32_t kAddi = 0x00000013;
constexpr uint32_t kEcall = 0x00000073;
constexpr uint32_t kMret = 0x30200073;
constexpr uint32_t kBeq = 0x00000063;

// One input to feed. Insn becomes on_instruction_start; In and Out become on_paging with the
// matching page kind, and for paging events pc and insn go unused.
struct Ev {
  enum Kind { Insn, In, Out } kind = Insn;
  uint64_t cycle = 0;  // Insn: cycle; In/Out: paging cycles
  uint32_t pc = 0;
  uint32_t insn = 0;
};
// Paging events carry a zero pc and word, so only their cycles reach the tracker.
Ev insn(uint64_t cycle, uint32_t pc, uint32_t word) { return {Ev::Insn, cycle, pc, word}; }
Ev page_in(uint64_t cycles) { return {Ev::In, cycles, 0, 0}; }
Ev page_out(uint64_t cycles) { return {Ev::Out, cycles, 0, 0}; }

// Turns a FrameKey into the names that the expected trees use. A known function entry gets its
// table name, and an unknown one gets "fn@" plus the decimal entry, so 0x444 gives "fn@1092". An
// inline frame gets "inl:" plus its origin's name, and paging frames are shown in brackets.
struct Names {
  std::map<uint32_t, std::string> functions;
  std::map<uint64_t, std::string> origins;
  std::string operator()(const FrameKey& k) const {
    if (auto* f = std::get_if<FunctionFrame>(&k)) {
      auto it = functions.find(f->entry);
      return it != functions.end() ? it->second : "fn@" + std::to_string(f->entry);
    }
    // origins.at throws for an origin with no name, so an unexpected inline origin fails the test
    // instead of printing a placeholder.
    if (auto* i = std::get_if<InlineFrame>(&k)) return "inl:" + origins.at(i->origin);
    // A key that is neither a function frame nor an inline frame is read as a PagingFrame;
    // std::get throws if it holds any other alternative.
    return std::get<PagingFrame>(k).kind == PagingKind::PageIn ? "[PageIn]" : "[PageOut]";
  }
};

// Every cycle-table entry of the tree as "path=cycles", in walk order.
std::vector<std::string> dump(const CallNode& root, const Names& names) {
  // The walk uses an explicit work list instead of recursion, so the 200000-level tree of the deep
  // test does not exhaust the small thread stack. A node's own entries are all written before any
  // child subtree. For the worked run this gives main=2, then main/f=2 and main/[PageIn]=322, and
  // f's empty node adds no line.
  std::vector<std::string> out;
  struct Item {
    const CallNode* node;
    std::string path;
  };
  // The root starts with an empty path, so top-level names carry no leading slash.
  std::vector<Item> pending{{&root, ""}};
  while (!pending.empty()) {
    Item it = pending.back();
    pending.pop_back();
    const auto& entries = it.node->entries();
    // Children are pushed last entry first, so the stack pops them in entry order. The i-- > 0
    // form stops cleanly at zero and does nothing on an empty node.
    for (size_t i = entries.size(); i-- > 0;) {
      const std::string path = it.path.empty() ? names(entries[i].key) : it.path + "/" + names(entries[i].key);
      if (entries[i].child) pending.push_back({entries[i].child.get(), path});
    }
    // Only entries are printed; a child node with no entries contributes no line of its own.
    for (const CallEntry& e : entries) {
      const std::string path = it.path.empty() ? names(e.key) : it.path + "/" + names(e.key);
      out.push_back(path + "=" + std::to_string(e.cycles));
    }
  }
  return out;
}

// Lists the live frames in t.stack() order, which the expected lists show as outermost first, e.g.
// {"main", "inl:h", "inl:h2"}.
std::vector<std::string> stack_names(const CallTracker& t, const Names& names) {
  std::vector<std::string> out;
  for (const FrameKey& k : t.stack()) out.push_back(names(k));
  return out;
}

void feed(CallTracker& t, const std::vector<Ev>& events) {
  for (const Ev& e : events) {
    // The tracker gets events strictly in list order and sees no other input.
    if (e.kind == Ev::Insn) t.on_instruction_start(e.cycle, e.pc, e.insn);
    else t.on_paging(e.kind == Ev::In ? PagingKind::PageIn : PagingKind::PageOut, e.cycle);
  }
}

// By these cases x1 (ra) and x5 (t0) are the link registers. jal is a Call only when rd links.
// jalr is a Return when only rs1 links, and a ReturnThenCall when both link but differ. Every
// other jalr is a Call, including rd equal to rs1 and the indirect jump through a5. A set funct3
// does not change the class.
TEST(ProfilerJumpClass, LinkRegistersDecide) {
  struct Case {
    const char* what;
    uint32_t word;
    JumpClass want;
  };
  const Case cases[] = {
      {"jal ra", jal(1), JumpClass::Call},
      {"jal t0", jal(5), JumpClass::Call},
      {"jal zero (direct jump)", jal(0), JumpClass::None},
      {"jal a0", jal(10), JumpClass::None},
      {"jalr ra, a5", jalr(1, 15), JumpClass::Call},
      {"jalr ra, ra", jalr(1, 1), JumpClass::Call},
      {"jalr t0, t0", jalr(5, 5), JumpClass::Call},
      {"jalr ra, t0", jalr(1, 5), JumpClass::ReturnThenCall},
      {"jalr t0, ra", jalr(5, 1), JumpClass::ReturnThenCall},
      {"jalr zero, ra (ret)", jalr(0, 1), JumpClass::Return},
      {"jalr a0, t0", jalr(10, 5), JumpClass::Return},
      {"jalr zero, a5 (indirect jump)", jalr(0, 15), JumpClass::Call},
      {"jalr ra, ra with funct3 set", jalr(1, 1, 3), JumpClass::Call},
      {"addi", kAddi, JumpClass::None},
      {"beq", kBeq, JumpClass::None},
      {"ecall", kEcall, JumpClass::None},
      {"mret", kMret, JumpClass::None},
      {"zero word", 0, JumpClass::None},
  };
  // All cases share one loop, so c.what names the failing case in the message.
  for (const Case& c : cases) EXPECT_EQ(classify_jump(c.word), c.want) << c.what;
}

// The tables of the tracking cases: main at 0x100, f at 0x200, g at 0x300.
const FunctionTable kFunctions = {{0x100, "main"}, {0x200, "f"}, {0x300, "g"}, {0xC0000000u, "k"}};
// Holds the same function names as kFunctions for printing, plus names for the inline origins 7
// and 8 that InlineScopes uses.
const Names kNames{{{0x100, "main"}, {0x200, "f"}, {0x300, "g"}, {0xC0000000u, "k"}}, {{7, "h"}, {8, "h2"}}};

// tree is the expected dump output after every event has been fed, and stack is the expected
// stack_names.
struct TrackingCase {
  const char* what;
  std::vector<Ev> events;
  std::vector<std::string> tree;
  std::vector<std::string> stack;
};

// The expected cycles follow one rule: an instruction's cost (the next cycle minus its own) goes
// to the frame on top while it ran, so the last instruction is never charged. In the worked run
// main gets cycles 1 and 2 (2), and f gets 3 and 4 (2). The instruction at cycle 5 is uncharged,
// and the page-in adds 322 under main. In the kernel case main gets cycles 1 to 5, giving 5.
TEST(ProfilerCallTracking, EventSequences) {
  const TrackingCase cases[] = {
      {"the worked run: call main, call f, return, page-in",
       {insn(0, 0xF8, jal(1)), insn(1, 0x100, kAddi), insn(2, 0x104, jal(1)), insn(3, 0x200, kAddi),
        insn(4, 0x204, jalr(0, 1)), insn(5, 0x108, kAddi), page_in(322)},
       {"main=2", "main/f=2", "main/[PageIn]=322"},
       {"main"}},
      {"nothing is charged before the first call, nor paging on an empty stack",
       {insn(0, 0x50, kAddi), page_in(9), insn(1, 0x54, kAddi), page_out(4), insn(2, 0x58, kAddi)},
       {},
       {}},
      {"a call to an address that is no function entry pushes nothing",
       {insn(0, 0xF8, jal(1)), insn(1, 0x100, jal(1)), insn(2, 0x180, kAddi), insn(3, 0x184, kAddi)},
       {"main=2"},
       {"main"}},
      {"the return of an untracked callee unwinds to the matching call site, or empties the stack",
       {insn(0, 0xF8, jal(1)), insn(1, 0x100, jal(1)), insn(2, 0x200, jal(1)), insn(3, 0x180, jalr(0, 1)),
        insn(4, 0x500, kAddi), insn(5, 0x504, kAddi)},
       {"main=1", "main/f=2"},
       {}},
      {"a direct tail jump (jal zero) stays with the jumping frame",
       {insn(0, 0xF8, jal(1)), insn(1, 0x100, jal(0)), insn(2, 0x200, kAddi), insn(3, 0x204, kAddi)},
       {"main=2"},
       {"main"}},
      {"an indirect jump to an entry pushes a frame that the callee's return unwinds past",
       {insn(0, 0xF8, jal(1)), insn(1, 0x100, jal(1)), insn(2, 0x200, jalr(0, 15)), insn(3, 0x300, kAddi),
        insn(4, 0x304, jalr(0, 1)), insn(5, 0x104, kAddi), insn(6, 0x108, kAddi)},
       {"main=2", "main/f=1", "main/f/g=2"},
       {"main"}},
      {"return-then-call pushes its target even when it is no entry",
       {insn(0, 0xF8, jal(1)), insn(1, 0x100, jal(1)), insn(2, 0x200, jalr(1, 5)), insn(3, 0x444, kAddi),
        insn(4, 0x448, kAddi)},
       {"main=1", "fn@1092=1", "main/f=1"},
       {"fn@1092"}},
      {"a return on an empty stack changes nothing",
       {insn(0, 0x10, jalr(0, 1)), insn(1, 0x14, kAddi), insn(2, 0x18, kAddi)},
       {},
       {}},
      {"recursion of depth 3 gives a path of three levels",
       {insn(0, 0xF8, jal(1)), insn(1, 0x200, jal(1)), insn(2, 0x200, jal(1)), insn(3, 0x200, jalr(0, 1)),
        insn(4, 0x204, jalr(0, 1)), insn(5, 0x204, jalr(0, 1)), insn(6, 0xFC, kAddi)},
       {"f=2", "f/f=2", "f/f/f=1"},
       {}},
      {"ecall, kernel code and mret are charged to the user frame, and kernel jumps track nothing",
       {insn(0, 0xF8, jal(1)), insn(1, 0x100, kEcall), insn(2, 0xC0000100u, jal(1)), insn(3, 0xC0000200u, jalr(1, 15)),
        insn(4, 0xC0000300u, kMret), insn(5, 0x104, kAddi), insn(6, 0x108, kAddi)},
       {"main=5"},
       {"main"}},
      {"a pc of exactly 0xC0000000 still changes the stack, the next kernel pc does not",
       {insn(0, 0xF8, jal(1)), insn(1, 0x100, jal(1)), insn(2, 0xC0000000u, jal(1)), insn(3, 0xC0000004u, kAddi),
        insn(4, 0xC0000008u, kAddi)},
       {"main=1", "main/k=2"},
       {"main", "k"}},
      {"paging events add up under the current frame, page-out beside page-in",
       {insn(0, 0xF8, jal(1)), insn(1, 0x100, kAddi), page_in(10), page_in(5), insn(2, 0x104, kAddi), page_out(7)},
       {"main=1", "main/[PageIn]=15", "main/[PageOut]=7"},
       {"main"}},
  };
  // Each case gets a fresh tracker and an empty inline table, so only function and paging frames
  // can appear.
  for (const TrackingCase& c : cases) {
    InlineFrameTable none;
    CallTracker t(kFunctions, none);
    feed(t, c.events);
    EXPECT_EQ(dump(t.root(), kNames), c.tree) << c.what;
    EXPECT_EQ(stack_names(t, kNames), c.stack) << c.what;
  }
}

// After f returns, its node stays under main with no entries of its own, because f made no call
// and saw no paging. The stack is back to main alone.
TEST(ProfilerCallTracking, WorkedRunLeavesAnEmptyNodeForTheWholeStack) {
  InlineFrameTable none;
  CallTracker t(kFunctions, none);
  feed(t, {insn(0, 0xF8, jal(1)), insn(1, 0x100, kAddi), insn(2, 0x104, jal(1)), insn(3, 0x200, kAddi),
           insn(4, 0x204, jalr(0, 1)), insn(5, 0x108, kAddi), page_in(322)});
  // child finds a node by its frame key: from the root to main at 0x100, then to f at 0x200.
  const CallNode* a = t.root().child(FunctionFrame{0x100});
  ASSERT_NE(a, nullptr);
  const CallNode* b = a->child(FunctionFrame{0x200});
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->entries().empty());
  // One return address remains, 0xF8, the pc of the jal that entered main, which matches the
  // single frame left.
  EXPECT_EQ(t.return_addresses(), std::vector<uint32_t>{0xF8});
}

// Inline scopes: h (origin 7) covers [0x110, 0x120) of main, h2 (origin 8) [0x110, 0x118)
// inside it; both begin at 0x110.
TEST(ProfilerCallTracking, InlineScopes) {
  // One start address holds both scopes: the outer one (end 0x120) comes before the inner one (end
  // 0x118). This is the enclosing-first order that the fixture test checks for real tables.
  InlineFrameTable inl;
  inl.scopes_by_start[0x110] = {{7, 0x110, 0x120}, {8, 0x110, 0x118}};
  struct Case {
    const char* what;
    std::vector<Ev> events;
    std::vector<std::string> tree;
    std::vector<std::string> stack;
  };
  // In the first case main runs cycles 1 and 2 (2). Then 0x110 at cycle 3 opens h with a zero
  // entry and h2 above it, and h2 gets cycle 3 (1). In the second case 0x118 is h2's end and 0x120
  // is h's, so h2 gets cycles 2 and 3, h gets 4 and 5, and main gets 1 and 6.
  const Case cases[] = {
      {"a pc that begins two nested scopes opens both, outer first",
       {insn(0, 0xF8, jal(1)), insn(1, 0x100, kAddi), insn(2, 0x10C, kAddi), insn(3, 0x110, kAddi),
        insn(4, 0x114, kAddi)},
       {"main=2", "main/inl:h=0", "main/inl:h/inl:h2=1"},
       {"main", "inl:h", "inl:h2"}},
      {"the pc at a scope's end leaves it, so its own cycles go to the enclosing frame",
       {insn(0, 0xF8, jal(1)), insn(1, 0x100, kAddi), insn(2, 0x110, kAddi), insn(3, 0x114, kAddi),
        insn(4, 0x118, kAddi), insn(5, 0x11C, kAddi), insn(6, 0x120, kAddi), insn(7, 0x124, kAddi)},
       {"main=2", "main/inl:h=2", "main/inl:h/inl:h2=2"},
       {"main"}},
      {"a loop head at the scopes' start pushes nothing while both are open",
       {insn(0, 0xF8, jal(1)), insn(1, 0x100, kAddi), insn(2, 0x110, kAddi), insn(3, 0x114, kBeq),
        insn(4, 0x110, kAddi), insn(5, 0x114, kAddi)},
       {"main=1", "main/inl:h=0", "main/inl:h/inl:h2=3"},
       {"main", "inl:h", "inl:h2"}},
      {"a jump into a scope past its start does not open it",
       {insn(0, 0xF8, jal(1)), insn(1, 0x100, kBeq), insn(2, 0x114, kAddi), insn(3, 0x118, kAddi)},
       {"main=2"},
       {"main"}},
      {"a call from inside a scope nests the callee under it; its return comes back into the scope",
       {insn(0, 0xF8, jal(1)), insn(1, 0x100, kAddi), insn(2, 0x110, kAddi), insn(3, 0x114, jal(1)),
        insn(4, 0x200, jalr(0, 1)), insn(5, 0x118, kAddi), insn(6, 0x11C, kAddi)},
       {"main=1", "main/inl:h=1", "main/inl:h/inl:h2=2", "main/inl:h/inl:h2/f=1"},
       {"main", "inl:h"}},
      {"scopes open on an empty stack without a function frame",
       {insn(0, 0x110, kAddi), insn(1, 0x114, kAddi), insn(2, 0x118, kAddi)},
       {"inl:h=0", "inl:h/inl:h2=2"},
       {"inl:h"}},
  };
  // Every case shares the same scope table, each with a new tracker. In the call case f gets cycle
  // 4, and its return lands at 0x118, past h2's end, so the stack drops back to h. With an empty
  // stack, h2 gets cycles 0 and 1 until 0x118 closes it.
  for (const Case& c : cases) {
    CallTracker t(kFunctions, inl);
    feed(t, c.events);
    EXPECT_EQ(dump(t.root(), kNames), c.tree) << c.what;
    EXPECT_EQ(stack_names(t, kNames), c.stack) << c.what;
  }
}

// A guest whose calls never return: the tree is as deep as the run is long. Building and
// releasing it runs on a thread with a small stack, which a recursion per level would overflow.
TEST(ProfilerCallTracking, CallsThatNeverReturnMakeADeepTree) {
  constexpr size_t kDepth = 200000;
  size_t levels = 0, stack_size = 0;
  uint64_t innermost = 1;
  run_on_small_stack([&] {
    InlineFrameTable none;
    CallTracker t(kFunctions, none);
    // The first jal lands at 0x200, f's entry, so f is pushed. Each later jal at 0x200 lands there
    // again and pushes another f. The final jal has no following event and pushes nothing, which
    // leaves kDepth frames in all.
    t.on_instruction_start(0, 0xF8, jal(1));
    for (size_t i = 1; i <= kDepth; ++i) t.on_instruction_start(i, 0x200, jal(1));
    stack_size = t.stack().size();
    // Follows each node's first entry down until the front entry has no child, counting levels
    // without recursion. innermost ends as the cycles of the kDepth-th f, whose one instruction is
    // the last of the run.
    for (const CallNode* n = &t.root(); !n->entries().empty() && n->entries().front().child;
         n = n->entries().front().child.get()) {
      innermost = n->entries().front().cycles;
      ++levels;
    }
  });
  EXPECT_EQ(stack_size, kDepth);
  EXPECT_EQ(levels, kDepth);
  EXPECT_EQ(innermost, 0u);  // the last instruction's cycles are never charged
}

}  // namespace
}  // namespace ornix::profiler
