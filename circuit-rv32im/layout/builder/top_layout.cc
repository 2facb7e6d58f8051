/*
 * Builds the Top layout from its description starting at the first arm column, then collects every
 * missed pin and every failure of the three structural checks into one error. It also renders the
 * repository digest: the entry counts, the padding, and a SHA-256 over both column tables.
 */
#include "circuit-rv32im/layout/builder/top_layout.h"

#include "circuit-rv32im/layout/arms/arms.h"
#include "circuit-rv32im/layout/builder/checks.h"
#include "circuit-rv32im/layout/builder/pins.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::rv32im::layout {

Result<Layout> build_top_layout() {
  ORNIX_ASSIGN_OR_RETURN(Layout layout, build_layout(top_description(), kFirstArmColumn));
  std::vector<std::string> failures = check_pins(layout, top_pins());
  for (auto* check : {check_column_ranges, check_coverage, check_overlaps})
    for (std::string& f : check(layout)) failures.push_back(std::move(f));
  // All failures are gathered before returning, so a single run reports every problem.
  if (failures.empty()) return layout;
  std::string text = std::to_string(failures.size()) + " layout check(s) failed:";
  for (const std::string& f : failures) text += "\n  " + f;
  return Error(text);
}

std::vector<uint16_t> entry_columns(const Layout& layout) {
  std::vector<uint16_t> out;
  out.reserve(layout.entries.size());
  for (const Entry& e : layout.entries) out.push_back(e.column);
  return out;
}

std::string layout_digest(const std::vector<uint16_t>& top, const std::vector<uint16_t>& accum,
                          uint32_t padding) {
  std::vector<uint8_t> bytes;
  for (const auto* table : {&top, &accum})
    for (uint16_t c : *table) {
      // Each column goes out as two bytes, low first, the Top table before the accumulation table;
      // column 300 adds bytes 44 and 1.
      bytes.push_back(static_cast<uint8_t>(c));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
  const std::string hex = sha256_hash_bytes(bytes).to_hex();
  return "top-layout-entries " + std::to_string(top.size()) + "\nlayout-accum-entries " +
         std::to_string(accum.size()) + "\npadding-entries " + std::to_string(padding) +
         "\nsha256-le16 " + hex + "\n";
}

}  // namespace ornix::rv32im::layout
