#include "circuit-rv32im/tests/machine_fixture.h"

#include <gtest/gtest.h>

namespace ornix::rv32im::testing {

MemoryImage ImageBuilder::build() const {
  std::map<uint32_t, PageRef> pages;
  for (const auto& [addr, value] : words_) {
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

}  // namespace ornix::rv32im::testing
