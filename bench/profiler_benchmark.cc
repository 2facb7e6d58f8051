// The guest profiler's cost per traced instruction: straight-line code, calls and returns,
// and code inside inlined scopes; and the assembly and encoding of a profile.
#include <benchmark/benchmark.h>

#include "zkvm/host/server/exec/profiler/profiler.h"

namespace ornix::profiler {
namespace {

// Each constant is one RV32 instruction word: jal with rd = ra and offset 0, jalr through ra with
// rd = 0, and addi with every field 0. Since offsets are 0, where a jump lands is given only by
// the pc of the next event.
constexpr uint32_t kJalRa = 1 << 7 | 0x6F;
constexpr uint32_t kRet = 1 << 15 | 0x67;
constexpr uint32_t kAddi = 0x13;

// 64 functions at 0x1000 * k; each call runs `body` instructions and returns.
std::shared_ptr<Profiler> profiler_with_functions(bool scopes) {
  FunctionTable functions;
  InlineFrameTable inl;
  for (uint32_t k = 1; k <= 64; ++k) {
    functions[0x1000 * k] = "f" + std::to_string(k);
    if (scopes) {
      // With scopes, function k gets one inline scope from 8 to 40 bytes past its start, tied to
      // origin frame k, so a body of enough instructions enters it and leaves it again.
      inl.scopes_by_start[0x1000 * k + 8] = {{k, 0x1000 * k + 8, 0x1000 * k + 40}};
      inl.origin_frames[k] = Frame{"h" + std::to_string(k), "h.c", k};
    }
  }
  return Profiler::from_tables(std::move(functions), std::move(inl));
}

void run_calls(benchmark::State& state, bool scopes) {
  const uint32_t body = uint32_t(state.range(0));
  auto p = profiler_with_functions(scopes);
  uint64_t cycle = 0;
  // main at 0x1000 calls the others in turn.
  (void)p->on_trace_event(rv32im::InstructionStart{cycle++, 0x10, kJalRa});
  (void)p->on_trace_event(rv32im::InstructionStart{cycle++, 0x1000, kAddi});
  // k starts at 2 and wraps from 64 back to 2, so the iterations call f2 to f64 in turn and none
  // lands on 0x1000, where main runs.
  uint32_t k = 2;
  for (auto _ : state) {
    const uint32_t f = 0x1000 * k;
    (void)p->on_trace_event(rv32im::InstructionStart{cycle++, 0x1100, kJalRa});
    // The body runs at consecutive words of f and its last instruction is the return; the event
    // after it, at 0x1104, is the landing back in main.
    for (uint32_t i = 0; i < body; ++i)
      (void)p->on_trace_event(rv32im::InstructionStart{cycle++, f + 4 * i, i + 1 == body ? kRet : kAddi});
    (void)p->on_trace_event(rv32im::InstructionStart{cycle++, 0x1104, kAddi});
    k = k == 64 ? 2 : k + 1;
  }
  // Items are trace events: the call, the body and the landing, e.g. body 64 gives 66 per
  // iteration.
  state.SetItemsProcessed(state.iterations() * (body + 2));
}

void BM_ProfilerCalls(benchmark::State& state) { run_calls(state, false); }
void BM_ProfilerCallsWithInlineScopes(benchmark::State& state) { run_calls(state, true); }
BENCHMARK(BM_ProfilerCalls)->Arg(4)->Arg(64)->Arg(1024);
BENCHMARK(BM_ProfilerCallsWithInlineScopes)->Arg(4)->Arg(64)->Arg(1024);

// Assembly and encoding of a tree of 64 x 64 call paths.
void BM_ProfilerWriteProfile(benchmark::State& state) {
  for (auto _ : state) {
    // The trace is rebuilt untimed each iteration so only write_pprof_profile is measured; each of
    // 64 outer functions calls all 64 functions, itself included, giving 4096 paths.
    state.PauseTiming();
    auto p = profiler_with_functions(true);
    uint64_t cycle = 0;
    for (uint32_t a = 1; a <= 64; ++a) {
      const uint32_t fa = 0x1000 * a;
      (void)p->on_trace_event(rv32im::InstructionStart{cycle++, 0x14, kJalRa});
      (void)p->on_trace_event(rv32im::InstructionStart{cycle++, fa, kAddi});
      for (uint32_t b = 1; b <= 64; ++b) {
        (void)p->on_trace_event(rv32im::InstructionStart{cycle++, fa + 0x100 + 8 * b, kJalRa});
        (void)p->on_trace_event(rv32im::InstructionStart{cycle++, 0x1000 * b, kRet});
        (void)p->on_trace_event(rv32im::InstructionStart{cycle++, fa + 0x104 + 8 * b, kAddi});
      }
      (void)p->on_trace_event(rv32im::InstructionStart{cycle++, fa + 0x800, kRet});
      (void)p->on_trace_event(rv32im::InstructionStart{cycle++, 0x18, kAddi});
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(p->write_pprof_profile());
  }
}
BENCHMARK(BM_ProfilerWriteProfile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ornix::profiler
