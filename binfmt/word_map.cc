/*
 * Keeps WordMap's runs disjoint. insert removes each overlap with existing runs, puts back the
 * trimmed left and right remainders, and then adds the new run. set_word and overlay both go
 * through insert. set_word keeps its four bytes in a list, so runs can point into them. Lookups
 * use upper_bound to find the run that starts at or before an address.
 */
#include "binfmt/word_map.h"

#include <iterator>
#include <vector>

#include "common/fatal.h"

namespace ornix {
namespace {

// The part of `r` from byte `skip` on (skip < 4 * r.words, a multiple of 4).
WordMap::Run tail_of(const WordMap::Run& r, uint64_t skip) {
  // The tail shifts the borrowed source by skip. If skip reaches past the source, the tail has no
  // bytes and reads as zero: 4 words with src_len 6 and skip 8 give 2 source-less words.
  WordMap::Run t;
  t.words = r.words - skip / 4;
  if (r.src_len > skip) {
    t.src = r.src + skip;
    t.src_len = r.src_len - skip;
  }
  return t;
}

}  // namespace

void WordMap::insert(uint32_t addr, uint64_t words, const uint8_t* src, uint64_t src_len) {
  ORNIX_CHECK(addr % 4 == 0 && words > 0 && src_len <= 4 * words &&
                  uint64_t(addr) + 4 * words <= (uint64_t(1) << 32),
              "WordMap::insert: invalid run");
  const uint64_t start = addr, end = start + 4 * words;

  // The first run that may overlap: the one starting at or before addr, if it reaches past it.
  auto it = runs_.upper_bound(addr);
  if (it != runs_.begin()) {
    auto prev = std::prev(it);
    // The previous run overlaps only if it reaches past start.
    if (prev->first + 4 * prev->second.words > start) it = prev;
  }
  // The remainders are collected here and put back once every overlapping run is erased.
  std::vector<std::pair<uint32_t, Run>> keep;
  while (it != runs_.end() && it->first < end) {
    const uint64_t rs = it->first, re = rs + 4 * it->second.words;
    const Run r = it->second;
    // The left part keeps the words before start, with its source clipped. A 6-word run at 0x100,
    // overwritten from 0x108, keeps 2 words.
    if (rs < start) {
      Run left = r;
      left.words = (start - rs) / 4;
      if (left.src_len > start - rs) left.src_len = start - rs;
      if (left.src_len == 0) left.src = nullptr;
      keep.emplace_back(uint32_t(rs), left);
    }
    // The right part starts at end and skips end - rs bytes of the old run.
    if (re > end) keep.emplace_back(uint32_t(end), tail_of(r, end - rs));
    it = runs_.erase(it);
  }
  for (auto& [a, r] : keep) runs_.emplace(a, r);
  Run run;
  run.words = words;
  run.src_len = src_len;
  // An empty source is stored as null; its words read as zero.
  run.src = src_len ? src : nullptr;
  runs_.emplace(addr, run);
}

void WordMap::set_word(uint32_t addr, uint32_t word) {
  auto& b = literals_.emplace_back();
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(word >> (8 * i));
  insert(addr, 1, b.data(), 4);
}

void WordMap::overlay(WordMap&& top) {
  // splice moves the list nodes without copying them, so top's runs still point at valid bytes.
  // Its runs are then inserted in ascending order over this map's words.
  literals_.splice(literals_.end(), top.literals_);
  for (const auto& [a, r] : top.runs_) insert(a, r.words, r.src, r.src_len);
  top.runs_.clear();
}

std::optional<uint32_t> WordMap::word(uint32_t addr) const {
  auto it = runs_.upper_bound(addr);
  if (it == runs_.begin()) return std::nullopt;
  --it;
  const uint64_t off = uint64_t(addr) - it->first;
  // An unaligned address, or one in a gap between runs, has no word.
  if (addr % 4 != 0 || off >= 4 * it->second.words) return std::nullopt;
  uint32_t w = 0;
  // Bytes past src_len read as zero: with src_len 6, the word at offset 4 takes two bytes.
  for (uint64_t j = 0; j < 4 && off + j < it->second.src_len; ++j) w |= uint32_t(it->second.src[off + j]) << (8 * j);
  return w;
}

// Counts every covered word, including zero-filled ones.
uint64_t WordMap::word_count() const {
  uint64_t n = 0;
  for (const auto& [a, r] : runs_) n += r.words;
  return n;
}

}  // namespace ornix
