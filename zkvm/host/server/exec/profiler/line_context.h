// The address-to-line context over the guest's DWARF: finds the frames at a guest address,
// innermost first, through the inlined calls that enclose it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"

namespace ornix::profiler {

class DwarfImage;

// One frame at an address. For the innermost frame the location is the line-table row of the
// address; for each further frame it is the call site of the inlined function inside it.
struct DwarfFrame {
  std::optional<std::string> function;  // demangled by the unit's source language
  std::optional<std::string> file;
  std::optional<uint64_t> line;         // none for line 0
};

class LineContext {
 public:
  // Reads every unit header with its root entry's address ranges, and the address-range
  // table when there is one; a malformed one of these is an error.
  static Result<std::unique_ptr<LineContext>> create(std::shared_ptr<const DwarfImage> image);
  ~LineContext();
  LineContext(const LineContext&) = delete;
  LineContext& operator=(const LineContext&) = delete;

  // The frames at `address`, innermost first; empty when no unit's function holds it. The
  // context fills caches of its own while it answers.
  Result<std::vector<DwarfFrame>> find_frames(uint64_t address) const;

 private:
  struct Impl;
  explicit LineContext(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ornix::profiler
