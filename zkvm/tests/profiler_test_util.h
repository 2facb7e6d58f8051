// Helpers of the profiler tests.
#pragma once

#include <pthread.h>

#include <functional>

#include <gtest/gtest.h>

namespace ornix::profiler {

// Runs `fn` to its end on a thread whose stack is only `stack_bytes` long.
inline void run_on_small_stack(std::function<void()> fn, size_t stack_bytes = 128 * 1024) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stack_bytes), 0);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &fn), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace ornix::profiler

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ornix::profiler {

// A little-endian ELF32 image with the given loadable segments and, optionally, a static
// symbol table; nothing else.
struct TestSegment {
  uint32_t vaddr = 0, offset = 0, filesz = 0, memsz = 0;
};
struct TestSymbol {
  std::string name;  // raw bytes
  uint32_t value = 0;
  uint8_t type = 2;  // STT_FUNC
  std::optional<uint32_t> name_offset = std::nullopt;  // overrides the offset of `name`
};

inline std::vector<uint8_t> build_test_elf(const std::vector<TestSegment>& segments,
                                           const std::optional<std::vector<TestSymbol>>& symbols) {
  const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
  std::vector<uint8_t> out(ident, ident + 16);
  auto put = [&](uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto patch = [&](size_t at, uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) out[at + i] = uint8_t(v >> (8 * i));
  };
  put(2, 2);     // ET_EXEC
  put(0xF3, 2);  // EM_RISCV
  put(1, 4);
  put(0x00200800, 4);  // entry
  put(segments.empty() ? 0 : 52, 4);
  const size_t shoff_at = out.size();
  put(0, 4);  // shoff, patched below
  put(0, 4);
  put(52, 2);
  put(32, 2);
  put(segments.size(), 2);
  put(40, 2);
  const size_t shnum_at = out.size();
  put(0, 2);
  put(0, 2);
  for (const TestSegment& s : segments) {
    put(1, 4);  // PT_LOAD
    put(s.offset, 4);
    put(s.vaddr, 4);
    put(s.vaddr, 4);
    put(s.filesz, 4);
    put(s.memsz, 4);
    put(5, 4);
    put(0x1000, 4);
  }
  if (!symbols) return out;

  // .strtab, .symtab, .shstrtab, then the section headers.
  const size_t strtab_at = out.size();
  out.push_back(0);
  std::vector<uint32_t> offsets;
  for (const TestSymbol& s : *symbols) {
    offsets.push_back(uint32_t(out.size() - strtab_at));
    out.insert(out.end(), s.name.begin(), s.name.end());
    out.push_back(0);
  }
  const size_t strtab_size = out.size() - strtab_at;
  while (out.size() % 4) out.push_back(0);
  const size_t symtab_at = out.size();
  out.insert(out.end(), 16, 0);  // the null symbol
  for (size_t i = 0; i < symbols->size(); ++i) {
    const TestSymbol& s = (*symbols)[i];
    put(s.name_offset.value_or(offsets[i]), 4);
    put(s.value, 4);
    put(4, 4);  // size
    out.push_back(uint8_t(0x10 | s.type));  // global binding
    out.push_back(0);
    put(1, 2);
  }
  const size_t symtab_size = out.size() - symtab_at;
  const size_t shstr_at = out.size();
  const std::string names = std::string("\0.strtab\0.symtab\0.shstrtab\0", 27);
  out.insert(out.end(), names.begin(), names.end());
  while (out.size() % 4) out.push_back(0);
  const size_t shoff = out.size();
  auto section = [&](uint32_t name, uint32_t type, size_t off, size_t size, uint32_t link, uint32_t entsize) {
    put(name, 4);
    put(type, 4);
    put(0, 4);
    put(0, 4);
    put(off, 4);
    put(size, 4);
    put(link, 4);
    put(type == 2 ? 1 : 0, 4);
    put(type == 2 ? 4 : 1, 4);
    put(entsize, 4);
  };
  out.insert(out.end(), 40, 0);
  section(1, 3, strtab_at, strtab_size, 0, 0);      // .strtab
  section(9, 2, symtab_at, symtab_size, 1, 16);     // .symtab, linked to section 1
  section(17, 3, shstr_at, names.size(), 0, 0);     // .shstrtab
  patch(shoff_at, shoff, 4);
  patch(shnum_at, 4, 2);
  patch(shnum_at + 2, 3, 2);
  return out;
}

}  // namespace ornix::profiler
