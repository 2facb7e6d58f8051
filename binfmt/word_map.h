// An ordered map from byte address (a multiple of 4) to a 32-bit word, held as disjoint runs
// of consecutive words so that a large zero-filled segment costs one entry, not one per word.
// A run's words are built little-endian from its source bytes; words (or high bytes) past the
// end of the source are zero. A later insertion replaces the words it covers.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <span>

namespace ornix {

class WordMap {
 public:
  struct Run {
    uint64_t words = 0;             // number of words, >= 1
    const uint8_t* src = nullptr;   // source bytes of the first words (borrowed)
    uint64_t src_len = 0;           // <= 4 * words
  };

  WordMap() = default;
  WordMap(WordMap&&) = default;
  WordMap& operator=(WordMap&&) = default;
  WordMap(const WordMap&) = delete;  // runs may point into the literal storage
  WordMap& operator=(const WordMap&) = delete;

  // Stores `words` words from byte address `addr` (4-aligned, addr + 4 * words <= 2^32): word k
  // from src[4k .. min(4k + 4, src_len)), zero beyond. The source bytes must outlive the map.
  void insert(uint32_t addr, uint64_t words, const uint8_t* src, uint64_t src_len);
  // Stores one word at `addr`.
  void set_word(uint32_t addr, uint32_t word);
  // Stores every word of `top` over this map (top's words win), taking its storage.
  void overlay(WordMap&& top);

  std::optional<uint32_t> word(uint32_t addr) const;
  uint64_t word_count() const;
  bool empty() const { return runs_.empty(); }
  // Runs by start address, ascending and disjoint.
  const std::map<uint32_t, Run>& runs() const { return runs_; }

 private:
  std::map<uint32_t, Run> runs_;
  std::list<std::array<uint8_t, 4>> literals_;  // node addresses stay put when the map moves
};

}  // namespace ornix
