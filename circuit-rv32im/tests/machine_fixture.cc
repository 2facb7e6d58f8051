/*
 * Builds memory images from word maps and runs an executor over them, either stepped by hand or
 * through the full run loop. TestMachine resets memory and resumes the first segment before it
 * creates its stepper, and each step refreshes that stepper first. load_guest turns an ELF's word
 * runs into a builder started in machine mode. run_guest resumes the same way, then drives
 * run_executor while its segment thread collects every update.
 */
#include "circuit-rv32im/tests/machine_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "binfmt/elf_loader.h"

namespace ornix::rv32im::testing {

MemoryImage ImageBuilder::build() const {
  std::map<uint32_t, PageRef> pages;
  for (const auto& [addr, value] : words_) {
    // A page exists only where some word was set, and it starts zeroed; digests are computed once,
    // after all pages are in.
    PageRef& page = pages[addr / PAGE_BYTES];
    if (!page) page = PageRef::zeroed();
    page.make_mut().set_word((addr % PAGE_BYTES) / 4, value);
  }
  MemoryImage image;
  for (auto& [p, page] : pages) image.set_page(p, std::move(page));
  image.update_digests();
  return image;
}

TestMachine::TestMachine(const ImageBuilder& image, TraceCallbacks callbacks, std::optional<Digest> input,
                         SyscallHost* syscalls)
    : x(std::make_unique<Executor>(image.build(), syscalls, input, std::move(callbacks), std::nullopt)) {
  // Memory is reset before the resume, and the stepper is made only after it, so the first step
  // runs inside the begun segment; a failed resume is reported, but the machine is still built.
  x->memory().reset();
  Status st = x->resume();
  EXPECT_TRUE(st.ok()) << st.error().to_string();
  stepper = std::make_unique<ExecutorStep>(*x);
}

Status TestMachine::steps(int n) {
  for (int i = 0; i < n; ++i) {
    stepper->refresh();
    if (!stepper->step()) return stepper->take_error();
  }
  return {};
}

std::optional<ImageBuilder> load_guest(const std::string& name) {
  const std::string dir = ORNIX_RV32IM_GUEST_DIR;
  if (dir.empty()) return std::nullopt;
  std::ifstream in(dir + "/" + name + ".elf", std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Result<ElfImage> elf = ElfImage::load(bytes, 0xFFFFFFFF);
  EXPECT_TRUE(elf.ok()) << elf.error().to_string();
  if (!elf.ok()) return std::nullopt;
  ImageBuilder b;
  for (const auto& [addr, run] : elf->words.runs()) {
    for (uint64_t k = 0; k < run.words; ++k) {
      uint32_t w = 0;
      for (uint64_t j = 0; j < 4; ++j)
        if (4 * k + j < run.src_len) w |= uint32_t(run.src[4 * k + j]) << (8 * j);
      b.word(addr + uint32_t(4 * k), w);
    }
  }
  b.start(elf->entry, MACHINE_MODE);
  return b;
}

RunParams run_params(uint32_t po2, std::optional<uint64_t> session_limit) {
  RunParams p;
  p.po2 = po2;
  p.segment_limit = 1u << po2;
  // From po2 15 up, 25000 cycles are reserved below the limit, otherwise 2000: po2 16 gives a
  // limit of 65536 and a threshold of 40536.
  p.segment_threshold = p.segment_limit - (po2 >= 15 ? 25000 : 2000);
  p.session_limit = session_limit;
  return p;
}

GuestRun run_guest(const ImageBuilder& image, const RunParams& params, TraceCallbacks callbacks) {
  GuestRun r;
  r.x = std::make_unique<Executor>(image.build(), nullptr, std::nullopt, std::move(callbacks), std::nullopt);
  r.x->memory().reset();
  r.status = r.x->resume();
  if (!r.status.ok()) return r;
  SegmentWorker worker;
  std::vector<SegmentUpdate>* out = &r.updates;
  r.status = run_executor(
      *r.x, worker,
      [out](SegmentReceiver& rx) -> Status {
        while (auto u = rx.recv()) out->push_back(std::move(*u));
        return {};
      },
      params, r.segment_counter);
  return r;
}

}  // namespace ornix::rv32im::testing
