#include "circuit-rv32im/layout/builder/pins.h"

#include <set>

namespace ornix::rv32im::layout {

void PinTable::add(const PinTable& other) {
  columns.insert(columns.end(), other.columns.begin(), other.columns.end());
  spans.insert(spans.end(), other.spans.begin(), other.spans.end());
  covers.insert(covers.end(), other.covers.begin(), other.covers.end());
  zero_fills.insert(zero_fills.end(), other.zero_fills.begin(), other.zero_fills.end());
}

PinTable top_pins() {
  PinTable t = top_head_pins();
  t.add(mem_pins());
  return t;
}

std::vector<uint16_t> column_range(uint16_t low, uint16_t high) {
  std::vector<uint16_t> out;
  for (uint32_t c = low; c <= high; ++c) out.push_back(static_cast<uint16_t>(c));
  return out;
}

namespace {

// The span of a path, or nothing for an unknown path; "" is the whole table.
bool find_span(const Layout& layout, const std::string& path, Span& span) {
  if (path.empty()) {
    span = Span{0, static_cast<uint32_t>(layout.entries.size())};
    return true;
  }
  auto it = layout.spans.find(path);
  if (it == layout.spans.end()) return false;
  span = it->second;
  return true;
}

std::string list(const std::vector<uint16_t>& v) {
  std::string s;
  for (uint16_t c : v) s += (s.empty() ? "" : ",") + std::to_string(c);
  return s;
}

}  // namespace

std::vector<std::string> check_pins(const Layout& layout, const PinTable& pins) {
  std::vector<std::string> failures;
  auto fail = [&](const std::string& source, const std::string& what) {
    failures.push_back(source + ": " + what);
  };
  for (const ColumnPin& p : pins.columns) {
    Span s;
    if (!find_span(layout, p.path, s)) {
      fail(p.source, "no component " + p.path);
      continue;
    }
    if (p.offset + p.columns.size() > s.count) {
      fail(p.source, p.path + " has only " + std::to_string(s.count) + " entries");
      continue;
    }
    std::vector<uint16_t> got;
    for (size_t i = 0; i < p.columns.size(); ++i) got.push_back(layout.entries[s.first + p.offset + i].column);
    if (got != p.columns)
      fail(p.source, p.path + " entry " + std::to_string(p.offset) + " on " + list(got) + ", stated " +
                         list(p.columns));
  }
  for (const SpanPin& p : pins.spans) {
    Span s, parent;
    if (!find_span(layout, p.path, s) || !find_span(layout, p.parent, parent)) {
      fail(p.source, "no component " + p.path + " in " + p.parent);
      continue;
    }
    if (s.first - parent.first != p.first || (p.count != 0 && s.count != p.count))
      fail(p.source, p.path + " at " + std::to_string(s.first - parent.first) + " with " +
                         std::to_string(s.count) + " entries, stated " + std::to_string(p.first) +
                         " with " + std::to_string(p.count));
  }
  for (const CoverPin& p : pins.covers) {
    Span s;
    if (!find_span(layout, p.path, s)) {
      fail(p.source, "no component " + p.path);
      continue;
    }
    std::set<uint16_t> got;
    for (uint32_t e = s.first; e < s.first + s.count; ++e) got.insert(layout.entries[e].column);
    std::set<uint16_t> want;
    for (uint32_t c = p.low; c <= p.high; ++c) want.insert(static_cast<uint16_t>(c));
    if (got != want)
      fail(p.source, p.path + " uses " + list({got.begin(), got.end()}) + ", stated " +
                         std::to_string(p.low) + " to " + std::to_string(p.high));
  }
  for (const ZeroFillPin& p : pins.zero_fills) {
    Span s;
    if (!find_span(layout, p.path, s)) {
      fail(p.source, "no component " + p.path);
      continue;
    }
    // The count cell of a zero-filled slot is its first entry.
    std::vector<uint16_t> got;
    for (uint32_t e = s.first; e < s.first + s.count; ++e) {
      const Entry& x = layout.entries[e];
      if (x.role != EntryRole::ZeroFill) continue;
      if (e > s.first && layout.entries[e - 1].role == EntryRole::ZeroFill &&
          layout.entries[e - 1].allocation == x.allocation)
        continue;
      got.push_back(x.column);
    }
    if (got != p.counts) fail(p.source, p.path + " zero-fills " + list(got) + ", stated " + list(p.counts));
  }
  return failures;
}

}  // namespace ornix::rv32im::layout
