/*
 * Builds the profile's string, function and location tables by interning. Each intern call looks
 * its key up in a hash index and, only when the key is absent, appends an entry to the profile's
 * vector and records its index. Strings are numbered from 0 by position, while functions and
 * locations get their position plus one. The constructor fixes the first strings so that the
 * header's k-constants point at the right text.
 */
#include "zkvm/host/server/exec/profiler/profile_record.h"

#include <functional>

namespace ornix::profiler {

ProfileBuilder::ProfileBuilder() {
  // These four calls must stay first and in this order: they put "cycles", "count" and "unknown"
  // at indices 1, 2 and 3, the values of kStringCycles, kStringCount and kStringUnknown.
  intern_string("");
  intern_string("cycles");
  intern_string("count");
  profile_.sample_type.push_back({kStringCycles, kStringCount});
  intern_string("unknown");
}

uint64_t ProfileBuilder::intern_string(std::string_view text) {
  // A new string's index is the table size before the append, so the fifth distinct string gets 4.
  // A repeated text returns its first index.
  auto [it, inserted] = string_index_.try_emplace(std::string(text), profile_.string_table.size());
  if (inserted) profile_.string_table.emplace_back(text);
  return it->second;
}

uint64_t ProfileBuilder::intern_function(const Frame& frame) {
  auto key = std::make_pair(frame.name, frame.file);
  if (auto it = function_index_.find(key); it != function_index_.end()) return it->second;
  // Name and file are interned only for a new function; system_name and start_line stay 0.
  const int64_t name = int64_t(intern_string(frame.name));
  const int64_t file = int64_t(intern_string(frame.file));
  const uint64_t id = profile_.function.size() + 1;
  profile_.function.push_back(PprofFunction{id, name, 0, file, 0});
  function_index_.emplace(std::move(key), id);
  return id;
}

uint64_t ProfileBuilder::intern_location(uint64_t address, uint64_t function_id, uint64_t line) {
  const LocationKey key{address, function_id, line};
  if (auto it = location_index_.find(key); it != location_index_.end()) return it->second;
  const uint64_t id = profile_.location.size() + 1;
  PprofLocation loc;
  loc.id = id;
  // The mapping id is fixed when the location is created, so a mapping must already be in the
  // profile for its locations to refer to it.
  loc.mapping_id = profile_.mapping.empty() ? 0 : 1;
  loc.address = address;
  loc.line.push_back(PprofLine{function_id, int64_t(line)});
  profile_.location.push_back(std::move(loc));
  location_index_.emplace(key, id);
  return id;
}

size_t ProfileBuilder::PairHash::operator()(const std::pair<std::string, std::string>& p) const noexcept {
  const size_t a = std::hash<std::string>{}(p.first);
  // Folds the second hash into the first with shifts and an added constant, so a pair and its
  // swapped form usually hash differently.
  return a ^ (std::hash<std::string>{}(p.second) + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
}

size_t ProfileBuilder::LocationHash::operator()(const LocationKey& k) const noexcept {
  size_t h = k.address * 0x9E3779B97F4A7C15ull;
  h ^= k.function_id + 0xBF58476D1CE4E5B9ull + (h << 6) + (h >> 2);
  h ^= k.line + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
  return h;
}

}  // namespace ornix::profiler
