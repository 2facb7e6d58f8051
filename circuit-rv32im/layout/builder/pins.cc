/*
 * Gathers the pins of every arm into one table and compares a built layout against it. PinTable
 * holds five lists, one per pin kind; add appends another table's lists, and top_pins starts from
 * the head pins and appends each arm's group. check_pins walks the lists one kind at a time and
 * resolves each pin's path to a span of entries. It turns every mismatch into one line prefixed by
 * the pin's source. A pin whose path has no span fails on that alone and is not checked further.
 */
#include "circuit-rv32im/layout/builder/pins.h"

#include <set>

namespace ornix::rv32im::layout {

void PinTable::add(const PinTable& other) {
  // Appending keeps each list in the order its pins were added, which sets the order of their
  // failure lines.
  columns.insert(columns.end(), other.columns.begin(), other.columns.end());
  spans.insert(spans.end(), other.spans.begin(), other.spans.end());
  covers.insert(covers.end(), other.covers.begin(), other.covers.end());
  zero_fills.insert(zero_fills.end(), other.zero_fills.begin(), other.zero_fills.end());
  terms.insert(terms.end(), other.terms.begin(), other.terms.end());
}

PinTable top_pins() {
  // The head pins go first, then the arms. The arm order here differs from the selector order, and
  // no check depends on it.
  PinTable t = top_head_pins();
  t.add(misc_pins());
  t.add(muldiv_pins());
  t.add(mem_pins());
  t.add(control_pins());
  t.add(ecall_pins());
  t.add(poseidon0_pins());
  t.add(poseidon1_pins());
  t.add(sha0_pins());
  t.add(bigint_pins());
  return t;
}

std::vector<uint16_t> column_range(uint16_t low, uint16_t high) {
  std::vector<uint16_t> out;
  // The counter is 32-bit so that a high of 65535 still ends the loop. A low above the high yields
  // an empty list; column_range(29, 31) gives 29, 30, 31.
  for (uint32_t c = low; c <= high; ++c) out.push_back(static_cast<uint16_t>(c));
  return out;
}

namespace {

// The span of a path, or nothing for an unknown path; "" is the whole table.
bool find_span(const Layout& layout, const std::string& path, Span& span) {
  // An empty path stands for the whole table, so pins can name absolute entry indices.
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
  // Joins the values with commas and no spaces for failure messages; an empty list gives an empty
  // string.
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
    // Rejects a pin that would read past the span, so the loop below stays within the component's
    // entries.
    if (p.offset + p.columns.size() > s.count) {
      fail(p.source, p.path + " has only " + std::to_string(s.count) + " entries");
      continue;
    }
    std::vector<uint16_t> got;
    // Compares entries in order, one column per entry; an extension register counts as one entry
    // with its starting column.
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
    // The start is taken relative to the parent's start. A count of zero leaves the extent
    // unchecked, as with each sub-step's component pinned at 0 with 0.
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
    // Only the set of columns is compared, so order and repeats don't matter. An extension
    // register contributes its first column alone.
    for (uint32_t e = s.first; e < s.first + s.count; ++e) got.insert(layout.entries[e].column);
    std::set<uint16_t> want;
    std::string stated;
    auto add_range = [&](uint16_t lo, uint16_t hi) {
      for (uint32_t c = lo; c <= hi; ++c) want.insert(static_cast<uint16_t>(c));
      stated += (stated.empty() ? "" : " and ") + std::to_string(lo) + " to " + std::to_string(hi);
    };
    add_range(p.low, p.high);
    // Further ranges add to the same set, and the message joins them all with "and".
    for (const auto& [lo, hi] : p.more) add_range(lo, hi);
    if (got != want) fail(p.source, p.path + " uses " + list({got.begin(), got.end()}) + ", stated " + stated);
  }
  for (const ZeroFillPin& p : pins.zero_fills) {
    Span s;
    if (!find_span(layout, p.path, s)) {
      fail(p.source, "no component " + p.path);
      continue;
    }
    std::vector<uint16_t> got;
    for (uint32_t e = s.first; e < s.first + s.count; ++e) {
      const Entry& x = layout.entries[e];
      // Only the arm's own appended slots, not those of muxes inside it.
      if (x.role == EntryRole::ZeroFill && x.count_cell && layout.paths[x.path] == p.path + "/zero fill")
        got.push_back(x.column);
    }
    // The pin states the exact list of count cells in entry order, so an empty list requires the
    // arm to append nothing.
    if (got != p.counts) fail(p.source, p.path + " zero-fills " + list(got) + ", stated " + list(p.counts));
  }
  for (const TermsPin& p : pins.terms) {
    Span s;
    if (!find_span(layout, p.path, s)) {
      fail(p.source, "no component " + p.path);
      continue;
    }
    std::vector<uint32_t> starts;
    // Terms are found by the `term` flag on count cells. Each term's cells are then read from the
    // consecutive entries that start there.
    for (uint32_t e = s.first; e < s.first + s.count; ++e)
      if (layout.entries[e].term) starts.push_back(e);
    // With a different number of terms, pairing them by position would mean nothing, so only the
    // counts are reported.
    if (starts.size() != p.terms.size()) {
      fail(p.source, p.path + " has " + std::to_string(starts.size()) + " argument terms, stated " +
                         std::to_string(p.terms.size()));
      continue;
    }
    for (size_t i = 0; i < starts.size(); ++i) {
      const TermsPin::Term& want = p.terms[i];
      std::vector<uint16_t> got;
      // Reads as many entries as the pin lists and stops at the table's end, so a term near the
      // end yields a shorter list and fails the comparison.
      for (size_t k = 0; k < want.columns.size() && starts[i] + k < layout.entries.size(); ++k)
        got.push_back(layout.entries[starts[i] + k].column);
      // The entry index is relative to the component: Control0's first cycle term is stated at
      // 1819, counted from Control0's first entry.
      const uint32_t entry = starts[i] - s.first;
      // A negative stated entry skips the position check and compares columns only.
      if (got != want.columns || (want.entry >= 0 && entry != static_cast<uint32_t>(want.entry)))
        fail(p.source, p.path + " term " + std::to_string(i + 1) + " at entry " + std::to_string(entry) +
                           " on " + list(got) + ", stated " +
                           (want.entry >= 0 ? "entry " + std::to_string(want.entry) + " on " : "") +
                           list(want.columns));
    }
  }
  return failures;
}

}  // namespace ornix::rv32im::layout
