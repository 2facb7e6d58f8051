/*
 * Runs structural checks over a built Top layout, each returning one message per failure and an
 * empty list when the layout passes. The checks find the head and each arm through Layout::spans
 * by path, so they rely on the builder recording spans named "Top" and exactly the arm names.
 * arm_names supplies those paths for every pass that goes arm by arm. Messages identify an entry
 * by its index and the path of its leaf.
 */
#include "circuit-rv32im/layout/builder/checks.h"

#include <map>

namespace ornix::rv32im::layout {

// Built once, on the first call. Its 13 names match kArmCount and set the order in which the
// checks visit arms.
const std::vector<std::string>& arm_names() {
  static const std::vector<std::string> names = {"Misc0", "Misc1",     "Misc2",     "Mul0", "Div0",
                                                 "Mem0",  "Mem1",      "Control0",  "ECall0",
                                                 "Poseidon0", "Poseidon1", "Sha0", "BigInt0"};
  return names;
}

namespace {

// `e` must be a valid entry index; the path text is reached through the entry's index into
// Layout::paths.
std::string where(const Layout& layout, uint32_t e) {
  return "entry " + std::to_string(e) + " (" + layout.paths[layout.entries[e].path] + ")";
}

}  // namespace

std::vector<std::string> check_column_ranges(const Layout& layout) {
  std::vector<std::string> out;
  auto head = layout.spans.find("Top");
  if (head == layout.spans.end()) return {"no Top head"};
  // Head entries are checked by their starting column only, so any entry from column 29 on fails.
  for (uint32_t e = head->second.first; e < head->second.first + head->second.count; ++e)
    if (layout.entries[e].column >= kFirstArmColumn) out.push_back(where(layout, e) + " outside the head columns");
  for (const std::string& arm : arm_names()) {
    auto it = layout.spans.find(arm);
    if (it == layout.spans.end()) {
      out.push_back("no arm " + arm);
      continue;
    }
    for (uint32_t e = it->second.first; e < it->second.first + it->second.count; ++e) {
      const Entry& x = layout.entries[e];
      // Pad entries carry no column, so they are exempt from the arm range.
      if (x.role == EntryRole::Pad) continue;
      // The whole width is checked: an extension register at 208 ends at 212 and fails, while one
      // at 207 ends at 211 and passes.
      if (x.column < kFirstArmColumn || x.column + x.width > kDataColumns)
        out.push_back(where(layout, e) + " on column " + std::to_string(x.column) + ", outside 29 to 210");
    }
  }
  return out;
}

std::vector<std::string> check_coverage(const Layout& layout) {
  std::vector<bool> used(kDataColumns, false);
  // The bound on kDataColumns keeps entries without a column, and any cells past the last data
  // column, from indexing outside the vector.
  for (const Entry& x : layout.entries)
    for (uint16_t c = x.column; c < x.column + x.width && c < kDataColumns; ++c) used[c] = true;
  std::vector<std::string> out;
  for (uint16_t c = 0; c < kDataColumns; ++c)
    if (!used[c]) out.push_back("column " + std::to_string(c) + " is used by no entry");
  return out;
}

std::vector<std::string> check_overlaps(const Layout& layout) {
  std::vector<std::string> out;
  for (const std::string& arm : arm_names()) {
    auto it = layout.spans.find(arm);
    // A missing arm is already reported by check_column_ranges, so it is skipped here.
    if (it == layout.spans.end()) continue;
    std::map<uint16_t, std::vector<uint32_t>> by_column;
    for (uint32_t e = it->second.first; e < it->second.first + it->second.count; ++e) {
      const Entry& x = layout.entries[e];
      if (x.column == kNoColumn) continue;
      // An extension register is listed under each of its four columns, so it clashes with
      // anything on any of them.
      for (uint16_t c = x.column; c < x.column + x.width; ++c) by_column[c].push_back(e);
    }
    for (const auto& [column, entries] : by_column) {
      for (size_t i = 0; i < entries.size(); ++i) {
        for (size_t j = i + 1; j < entries.size(); ++j) {
          const Entry& a = layout.entries[entries[i]];
          const Entry& b = layout.entries[entries[j]];
          // Stated cells may restate each other (records read back and rewritten); a stated cell
          // on an allocated column must be a listed alias.
          const bool both_stated = a.role == EntryRole::Fixed && b.role == EntryRole::Fixed;
          // The same allocation and cell means one shared slot, or a transaction's address read
          // twice. That is one value, not a clash.
          if ((a.allocation == b.allocation && a.cell == b.cell) || both_stated || a.alias || b.alias ||
              exclusive(a, b))
            continue;
          out.push_back(where(layout, entries[i]) + " and " + where(layout, entries[j]) +
                        " share column " + std::to_string(column));
        }
      }
    }
  }
  return out;
}

uint32_t padding_entries(const Layout& layout) {
  uint32_t n = 0;
  // Counts across the whole table, not per arm.
  for (const Entry& x : layout.entries) n += x.role == EntryRole::Pad;
  return n;
}

}  // namespace ornix::rv32im::layout
