// The frames of the guest profiler: the keys of its call tree, the frames shown in the
// profile, and the two symbol tables that call tracking consults.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace ornix::profiler {

// A called guest function, by its entry address.
struct FunctionFrame {
  uint32_t entry = 0;
  bool operator==(const FunctionFrame&) const = default;
};

// An inlined scope: the debugging-information offset of the inlined function's origin and
// the scope's address range [start, end).
struct InlineFrame {
  uint64_t origin = 0;
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const InlineFrame&) const = default;
};

// The pseudo-frame that collects paging cycles.
enum class PagingKind : uint8_t { PageIn = 0, PageOut = 1 };
struct PagingFrame {
  PagingKind kind = PagingKind::PageIn;
  bool operator==(const PagingFrame&) const = default;
};

using FrameKey = std::variant<FunctionFrame, InlineFrame, PagingFrame>;

struct FrameKeyHash {
  size_t operator()(const FrameKey& key) const noexcept;
};

// The address that the profile's locations of a key carry: the entry of a function frame,
// the low 32 bits of an inline frame's start, 0 for paging.
uint64_t frame_key_address(const FrameKey& key);

// A frame as the profile shows it; line 0 when no line is known.
struct Frame {
  std::string name;
  std::string file;
  uint64_t line = 0;
  bool operator==(const Frame&) const = default;
};

// Guest address to demangled function name, from the ELF's function symbols. Its keys are the
// function entries that call tracking knows.
using FunctionTable = std::unordered_map<uint64_t, std::string>;

// One address range of one inlined instance.
struct InlineScope {
  uint64_t origin = 0;
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const InlineScope&) const = default;
};

struct InlineFrameTable {
  // Origin offset to the frame of the first recorded instance of that origin.
  std::unordered_map<uint64_t, Frame> origin_frames;
  // Start address to the scopes that begin there, an enclosing scope before those nested in it.
  std::unordered_map<uint64_t, std::vector<InlineScope>> scopes_by_start;
};

}  // namespace ornix::profiler
