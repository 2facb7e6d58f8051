// The static description of a circuit's taps: which (column, back) pairs the constraint
// polynomial reads, grouped into registers (one column each) whose backs form a combo.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ornix {

inline constexpr size_t kRegisterGroupAccum = 0;
inline constexpr size_t kRegisterGroupCode = 1;
inline constexpr size_t kRegisterGroupData = 2;
inline constexpr std::array<std::string_view, 3> kRegisterGroupNames = {"accum", "code", "data"};

struct TapRecord {
  uint64_t group;
  uint16_t offset;
  uint16_t back;
  uint8_t combo;
  uint8_t tap_count;
  uint16_t padding = 0;
};
static_assert(sizeof(TapRecord) == 16);

struct TapTable {
  std::span<const TapRecord> taps;
  std::span<const uint16_t> combo_backs;
  std::span<const uint16_t> combo_starts;  // combo_count + 1 entries
  std::array<size_t, 4> group_starts;
  size_t combo_count;
  size_t register_count;
  size_t combo_back_total;

  size_t tap_count() const { return group_starts[3]; }
  size_t group_width(size_t g) const {
    if (group_starts[g + 1] == group_starts[g]) return 0;
    return size_t(taps[group_starts[g + 1] - 1].offset) + 1;
  }
  std::span<const uint16_t> combo(size_t c) const {
    return combo_backs.subspan(combo_starts[c], combo_starts[c + 1] - combo_starts[c]);
  }

  // Calls f(first_tap_index, record) for each register in walk order.
  template <typename F>
  void for_each_register(F&& f) const {
    for (size_t i = 0; i < tap_count(); i += taps[i].tap_count) f(i, taps[i]);
  }
};

}  // namespace ornix
