// Guest instructions per second of the executor on a compute-bound loop (loads,
// stores, multiply, branches over a 1 KiB table), with paging and segment splits.
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "binfmt/memory_image.h"
#include "circuit-rv32im/execute/machine.h"
#include "circuit-rv32im/execute/paged_memory.h"
#include "circuit-rv32im/execute/run_loop.h"

namespace ornix::rv32im {
namespace {

// Standard RISC-V R-type packing: funct7 in bits 31..25, rs2 24..20, rs1 19..15, funct3 14..12, rd
// 11..7, opcode 6..0.
uint32_t r_type(uint32_t f7, uint32_t rs2, uint32_t rs1, uint32_t f3, uint32_t rd, uint32_t op) {
  return f7 << 25 | rs2 << 20 | rs1 << 15 | f3 << 12 | rd << 7 | op;
}
// The immediate is cut to 12 bits in bits 31..20; for example, -1 becomes 0xFFF.
uint32_t i_type(int32_t imm, uint32_t rs1, uint32_t f3, uint32_t rd, uint32_t op) {
  return (uint32_t(imm) & 0xFFF) << 20 | rs1 << 15 | f3 << 12 | rd << 7 | op;
}
// S-type stores split the immediate: bits 11..5 go to 31..25 and bits 4..0 to 11..7; for example,
// 0x200 gives 0x10 in the upper field and 0 in the lower.
uint32_t s_type(int32_t imm, uint32_t rs2, uint32_t rs1, uint32_t f3) {
  const uint32_t u = uint32_t(imm);
  return ((u >> 5) & 0x7F) << 25 | rs2 << 20 | rs1 << 15 | f3 << 12 | (u & 0x1F) << 7 | 0x23;
}
// B-type: immediate bit 12 goes to 31, bits 10..5 to 30..25, bits 4..1 to 11..8 and bit 11 to 7;
// bit 0 is dropped, so offsets must be even, and 44 puts 0b0110 in 11..8 and 1 in 30..25.
uint32_t b_type(int32_t imm, uint32_t rs2, uint32_t rs1, uint32_t f3) {
  const uint32_t u = uint32_t(imm);
  return ((u >> 12) & 1) << 31 | ((u >> 5) & 0x3F) << 25 | rs2 << 20 | rs1 << 15 | f3 << 12 |
         ((u >> 1) & 0xF) << 8 | ((u >> 11) & 1) << 7 | 0x63;
}
uint32_t lui(uint32_t rd, uint32_t imm20) { return imm20 << 12 | rd << 7 | 0x37; }
uint32_t addi(uint32_t rd, uint32_t rs1, int32_t imm) { return i_type(imm, rs1, 0, rd, 0x13); }

// RISC-V ABI register numbers for the names used in the programs below.
enum : uint32_t { t0 = 5, t1 = 6, t2 = 7, s0 = 8, s1 = 9, a0 = 10, a1 = 11, a7 = 17, s2 = 18, s3 = 19, s4 = 20, t3 = 28 };

// A kernel that enters the user loop and terminates on its ecall, and the loop itself.
MemoryImage loop_image(uint32_t iters) {
  // Address to word; the map's order later groups the words into pages.
  std::map<uint32_t, uint32_t> words;
  auto put = [&](uint32_t addr, const std::vector<uint32_t>& code) {
    for (size_t i = 0; i < code.size(); ++i) words[addr + 4 * uint32_t(i)] = code[i];
  };
  // Stores 0xC0000040 (lui 0xC0000 + 0x40) at 0xFFFF1000 and 0x100FC (0x10000 + 0xFC) at
  // 0xFFFF0000 + 0x200, then ends on a raw instruction word.
  put(0xC0000000, {lui(t0, 0xC0000), addi(t0, t0, 0x40), lui(t1, 0xFFFF1), s_type(0, t0, t1, 2),
                   lui(t0, 0x10), addi(t0, t0, 0xFC), lui(t1, 0xFFFF0), s_type(0x200, t0, t1, 2),
                   0x30200073});
  // Loads the word at 0xFFFF00A8 into a0, clears a1 and a7, then issues the ecall.
  put(0xC0000040, {lui(t0, 0xFFFF0), i_type(0xA8, t0, 2, a0, 0x03), addi(a1, 0, 0), addi(a7, 0, 0), 0x00000073});
  // s0 = 0x20000 holds the count, read into s1; s2 = 0x20400 is the table; s3 counts and s4 sums;
  // beq at word 6 jumps 44 bytes = 11 words to "done" (word 17) when the count is zero; the body
  // indexes (s3 & 255) << 2, adds s3 times the entry to s4, writes entry xor s4 back, and bne at
  // word 16 jumps -36 bytes = 9 words back to word 7.
  put(0x10100, {lui(s0, 0x20), i_type(0, s0, 2, s1, 0x03), lui(s2, 0x20), addi(s2, s2, 0x400), addi(s3, 0, 0),
                addi(s4, 0, 0), b_type(44, 0, s1, 0),
                // loop:
                i_type(255, s3, 7, t0, 0x13), i_type(2, t0, 1, t0, 0x13), r_type(0, t0, s2, 0, t1, 0x33),
                i_type(0, t1, 2, t2, 0x03), r_type(1, s3, t2, 0, t3, 0x33), r_type(0, t3, s4, 0, s4, 0x33),
                r_type(0, s4, t2, 4, t2, 0x33), s_type(0, t2, t1, 2), addi(s3, s3, 1), b_type(-36, s1, s3, 1),
                // done:
                s_type(4, s4, s0, 2), addi(a0, 0, 0), 0x00000073});
  // The iteration count that the user code loads into s1.
  words[0x20000] = iters;
  // 256 words = 1 KiB; masking s3 with 255 keeps every access inside the table.
  for (uint32_t i = 0; i < 256; ++i) words[0x20400 + 4 * i] = 0x9E3779B9;
  words[SUSPEND_PC_ADDR] = 0xC0000000;
  words[SUSPEND_MODE_ADDR] = MACHINE_MODE;

  std::map<uint32_t, PageRef> pages;
  for (const auto& [addr, value] : words) {
    // Page index is addr / PAGE_BYTES; a page is created zeroed on first use, and the word lands
    // at (addr % PAGE_BYTES) / 4.
    PageRef& page = pages[addr / PAGE_BYTES];
    if (!page) page = PageRef::zeroed();
    page.make_mut().set_word((addr % PAGE_BYTES) / 4, value);
  }
  MemoryImage image;
  for (auto& [p, page] : pages) image.set_page(p, std::move(page));
  // Digests are computed once, after every page is in place.
  image.update_digests();
  return image;
}

void BM_ExecutorLoop(benchmark::State& state) {
  const uint32_t po2 = static_cast<uint32_t>(state.range(0));
  const MemoryImage image = loop_image(2'000'000);
  RunParams params;
  params.po2 = po2;
  params.segment_limit = 1u << po2;
  // Splits a segment before its limit; for example, po2 20 gives 1048576 - 25000 = 1023576 and po2
  // 16 gives 65536 - 25000 = 40536.
  params.segment_threshold = params.segment_limit - (po2 >= 15 ? 25000 : 2000);
  uint64_t instructions = 0;
  uint64_t segments = 0;
  for (auto _ : state) {
    // A fresh executor from the same image per run, with its memory reset, so every run executes
    // the full 2,000,000 iterations.
    Executor x(image, nullptr, std::nullopt, {}, std::nullopt);
    x.memory().reset();
    if (!x.resume().ok()) state.SkipWithError("resume failed");
    SegmentWorker worker;
    uint32_t counter = 0;
    Status st = run_executor(
        x, worker,
        [](SegmentReceiver& rx) -> Status {
          while (rx.recv()) {
          }
          return {};
        },
        params, counter);
    if (!st.ok()) state.SkipWithError(st.error().to_string().c_str());
    instructions += x.run_user_cycles();
    // Adds counter + 1 per run; the counter below reports its mean over iterations.
    segments += counter + 1;
  }
  state.SetItemsProcessed(static_cast<int64_t>(instructions));
  state.counters["segments"] = benchmark::Counter(double(segments) / double(state.iterations()));
}
BENCHMARK(BM_ExecutorLoop)->Arg(20)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ornix::rv32im
