// Preflight throughput: one 2^20-cycle segment of a compute-bound loop (loads, stores,
// multiply over a 1 KiB table) replayed into cycle records and transactions, paging in and
// out, tables, resolution and folds included.
#include <benchmark/benchmark.h>

#include <set>
#include <vector>

#include "binfmt/memory_image.h"
#include "circuit-rv32im/execute/paged_memory.h"
#include "circuit-rv32im/prove/witgen/preflight.h"

namespace ornix::rv32im {
namespace {

uint32_t r_op(uint32_t f7, uint32_t rs2, uint32_t rs1, uint32_t f3, uint32_t rd) {
  return f7 << 25 | rs2 << 20 | rs1 << 15 | f3 << 12 | rd << 7 | 0x33;
}
uint32_t i_op(int32_t imm, uint32_t rs1, uint32_t f3, uint32_t rd, uint32_t op) {
  return (uint32_t(imm) & 0xFFF) << 20 | rs1 << 15 | f3 << 12 | rd << 7 | op;
}
uint32_t sw(uint32_t rs2, uint32_t rs1) { return rs2 << 20 | rs1 << 15 | 2 << 12 | 0x23; }
uint32_t jal_back(int32_t imm) {
  const uint32_t u = uint32_t(imm);
  return ((u >> 20) & 1) << 31 | ((u >> 1) & 0x3FF) << 21 | ((u >> 11) & 1) << 20 | ((u >> 12) & 0xFF) << 12 | 0x6F;
}

// A segment that starts in machine mode at an endless table loop and replays `limit` cycles.
PreflightSegment loop_segment(uint32_t po2, uint32_t limit) {
  enum : uint32_t { t0 = 5, t1 = 6, t2 = 7, s2 = 18, s3 = 19, s4 = 20, t3 = 28 };
  const std::vector<uint32_t> code = {
      (0x20 << 12) | (s2 << 7) | 0x37,  // lui s2, 0x20: the table at 0x20000
      i_op(1, s3, 0, s3, 0x13),         // loop: addi s3, s3, 1
      i_op(255, s3, 7, t0, 0x13),       // andi t0, s3, 255
      i_op(2, t0, 1, t0, 0x13),         // slli t0, t0, 2
      r_op(0, t0, s2, 0, t1),           // add t1, s2, t0
      i_op(0, t1, 2, t2, 0x03),         // lw t2, 0(t1)
      r_op(1, s3, t2, 0, t3),           // mul t3, t2, s3
      r_op(0, t3, s4, 0, s4),           // add s4, s4, t3
      sw(s4, t1),                       // sw s4, 0(t1)
      jal_back(-32),                    // j loop
  };
  std::map<uint32_t, PageRef> pages;
  auto put = [&](uint32_t addr, uint32_t value) {
    PageRef& page = pages[addr / PAGE_BYTES];
    if (!page) page = PageRef::zeroed();
    page.make_mut().set_word((addr % PAGE_BYTES) / 4, value);
  };
  for (size_t i = 0; i < code.size(); ++i) put(0xC0000000 + 4 * uint32_t(i), code[i]);
  for (uint32_t i = 0; i < 256; ++i) put(0x20000 + 4 * i, 0x9E3779B9 + i);
  put(SUSPEND_PC_ADDR, 0xC0000000);
  put(SUSPEND_MODE_ADDR, MACHINE_MODE);
  MemoryImage full;
  std::set<uint32_t> nodes;
  for (auto& [p, page] : pages) {
    full.set_page(p, page);
    for (uint32_t n = MERKLE_LEAF_BASE + p; n >= 1; n >>= 1) nodes.insert(n);
  }
  full.update_digests();
  PreflightSegment s;
  s.po2 = po2;
  s.partial_image = compute_partial_image(full, nodes);
  s.pre_digest = full.image_id();
  s.terminate_state = TerminateState{};
  s.cycle_limit = limit;
  return s;
}

void BM_PreflightLoopSegment(benchmark::State& state) {
  const uint32_t po2 = static_cast<uint32_t>(state.range(0));
  const uint32_t limit = (1u << po2) - 40000;  // room for paging and the tables
  const PreflightSegment segment = loop_segment(po2, limit);
  const std::array<Fp, 4> random = {Fp(3), Fp(5), Fp(7), Fp(11)};
  uint64_t txns = 0;
  for (auto _ : state) {
    Result<PreflightResult> r = preflight_result_new(segment, random);
    if (!r.ok()) {
      state.SkipWithError(r.error().to_string().c_str());
      break;
    }
    txns += r->txns.size();
    benchmark::DoNotOptimize(r->cycles.data());
  }
  // Items: the guest cycles replayed.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * limit);
  state.counters["txns_per_cycle"] = double(txns) / double(state.iterations()) / limit;
}
BENCHMARK(BM_PreflightLoopSegment)->Arg(20)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ornix::rv32im
