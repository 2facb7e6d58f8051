// The in-memory pprof profile and the tables that keep its strings, functions and
// locations unique. Ids count from 1 in order of creation; string index 0 is the empty text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zkvm/host/server/exec/profiler/frame.h"

namespace ornix::profiler {

struct PprofValueType {
  int64_t type = 0;
  int64_t unit = 0;
  bool operator==(const PprofValueType&) const = default;
};

struct PprofLabel {
  int64_t key = 0;
  int64_t str = 0;
  int64_t num = 0;
  int64_t num_unit = 0;
  bool operator==(const PprofLabel&) const = default;
};

struct PprofSample {
  std::vector<uint64_t> location_id;  // innermost frame first
  std::vector<int64_t> value;
  std::vector<PprofLabel> label;
  bool operator==(const PprofSample&) const = default;
};

struct PprofMapping {
  uint64_t id = 0;
  uint64_t memory_start = 0;
  uint64_t memory_limit = 0;
  uint64_t file_offset = 0;
  int64_t filename = 0;
  int64_t build_id = 0;
  bool has_functions = false;
  bool has_filenames = false;
  bool has_line_numbers = false;
  bool has_inline_frames = false;
  bool operator==(const PprofMapping&) const = default;
};

struct PprofLine {
  uint64_t function_id = 0;
  int64_t line = 0;
  bool operator==(const PprofLine&) const = default;
};

struct PprofLocation {
  uint64_t id = 0;
  uint64_t mapping_id = 0;
  uint64_t address = 0;
  std::vector<PprofLine> line;
  bool is_folded = false;
  bool operator==(const PprofLocation&) const = default;
};

struct PprofFunction {
  uint64_t id = 0;
  int64_t name = 0;
  int64_t system_name = 0;
  int64_t filename = 0;
  int64_t start_line = 0;
  bool operator==(const PprofFunction&) const = default;
};

struct PprofProfile {
  std::vector<PprofValueType> sample_type;
  std::vector<PprofSample> sample;
  std::vector<PprofMapping> mapping;
  std::vector<PprofLocation> location;
  std::vector<PprofFunction> function;
  std::vector<std::string> string_table;
  int64_t drop_frames = 0;
  int64_t keep_frames = 0;
  int64_t time_nanos = 0;
  int64_t duration_nanos = 0;
  std::optional<PprofValueType> period_type;
  int64_t period = 0;
  std::vector<int64_t> comment;
  int64_t default_sample_type = 0;
};

// The first strings of every profile, at indices 0 to 3.
inline constexpr int64_t kStringCycles = 1;
inline constexpr int64_t kStringCount = 2;
inline constexpr int64_t kStringUnknown = 3;

// The profile under construction with its interning tables.
class ProfileBuilder {
 public:
  // A profile whose string table is "", "cycles", "count", "unknown" and whose one sample
  // type is cycles/count.
  ProfileBuilder();

  // The text's index in the string table, appending it when absent.
  uint64_t intern_string(std::string_view text);
  // The id of the function (name, file), appending it when absent.
  uint64_t intern_function(const Frame& frame);
  // The id of the location (address, function, line), appending it when absent.
  uint64_t intern_location(uint64_t address, uint64_t function_id, uint64_t line);

  PprofProfile& profile() { return profile_; }
  const PprofProfile& profile() const { return profile_; }

 private:
  struct PairHash {
    size_t operator()(const std::pair<std::string, std::string>& p) const noexcept;
  };
  struct LocationKey {
    uint64_t address, function_id, line;
    bool operator==(const LocationKey&) const = default;
  };
  struct LocationHash {
    size_t operator()(const LocationKey& k) const noexcept;
  };

  PprofProfile profile_;
  std::unordered_map<std::string, uint64_t> string_index_;
  std::unordered_map<std::pair<std::string, std::string>, uint64_t, PairHash> function_index_;
  std::unordered_map<LocationKey, uint64_t, LocationHash> location_index_;
};

}  // namespace ornix::profiler
