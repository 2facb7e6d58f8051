/*
 * Maps Top layout entries back to component paths through generated tables: kEntryPath gives each
 * entry an index into kPaths. kArmFirst bounds each arm's entries, so a column lookup scans only
 * that arm.
 */
#include "circuit-rv32im/layout/debug_map.h"

#include <algorithm>

#include "circuit-rv32im/layout/top_layout.h"

namespace ornix::circuit::rv32im_v2::cpu {

namespace layout_debug {
extern const char* const kPaths[];
extern const uint32_t kPathCount;
extern const uint32_t kEntryPath[];
}  // namespace layout_debug

namespace {

// There are fourteen bounds for thirteen arms; the last is the table end, so arm i spans
// kArmFirst[i] up to kArmFirst[i + 1].
constexpr uint32_t kArmFirst[] = {kMisc0LayoutFirst, kMisc1LayoutFirst,    kMisc2LayoutFirst,
                                  kMul0LayoutFirst,  kDiv0LayoutFirst,     kMem0LayoutFirst,
                                  kMem1LayoutFirst,  kControl0LayoutFirst, kECall0LayoutFirst,
                                  kPoseidon0LayoutFirst, kPoseidon1LayoutFirst, kSha0LayoutFirst,
                                  kBigInt0LayoutFirst, kTopLayoutEntries};

}  // namespace

std::string_view top_layout_entry_path(uint32_t entry) {
  if (entry >= kTopLayoutEntries) return {};
  return layout_debug::kPaths[layout_debug::kEntryPath[entry]];
}

std::vector<std::string_view> top_layout_column_paths(uint32_t arm, uint16_t column) {
  std::vector<std::string_view> out;
  if (arm >= 13) return out;
  for (uint32_t e = kArmFirst[arm]; e < kArmFirst[arm + 1]; ++e) {
    if (kTopLayout[e] != column) continue;
    std::string_view p = top_layout_entry_path(e);
    // Paths are kept in the order their first entry appears, each only once.
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  }
  return out;
}

}  // namespace ornix::circuit::rv32im_v2::cpu
