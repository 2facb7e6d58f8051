// The word codec: values as sequences of 32-bit words, fields in declared order, with no
// header, tags or names. Counts are one word; bytes take one word each; strings pack four
// bytes to a word; optional values carry a 0/1 tag word; enumerations their variant index.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/expected.h"
#include "core/digest.h"
#include "zkvm/codec/decode_pledges.h"

namespace ornix {

struct WordCodecError {
  enum class Kind : uint8_t {
    Custom,
    DeserializeBadBool,
    DeserializeBadChar,
    DeserializeBadOption,
    DeserializeBadUtf8,
    DeserializeUnexpectedEnd,
    NotSupported,
    SerializeBufferFull,
  };

  Kind kind = Kind::Custom;
  std::string message;  // Custom only

  // Custom("invalid value: integer `<word>`, expected <expected>")
  static WordCodecError invalid_value(uint32_t word, std::string_view expected);
  static WordCodecError custom(std::string message) { return {Kind::Custom, std::move(message)}; }
  static WordCodecError unexpected_end() { return {Kind::DeserializeUnexpectedEnd, {}}; }
  static WordCodecError bad_option() { return {Kind::DeserializeBadOption, {}}; }
  static WordCodecError bad_char() { return {Kind::DeserializeBadChar, {}}; }

  // The variant name; Custom adds its message as a quoted, escaped string in parentheses.
  std::string debug_string() const;
  Error to_error() const { return Error(debug_string()); }
  bool operator==(const WordCodecError&) const = default;
};

template <typename T>
using WordResult = Expected<T, WordCodecError>;

// A decoder reserves room for at most this many bytes of elements whatever a count says, and
// grows as elements actually arrive.
inline constexpr size_t kDecodeReserveBytes = size_t{1} << 20;
template <typename T>
size_t reserve_cap(uint64_t count) {
  return static_cast<size_t>(std::min<uint64_t>(count, kDecodeReserveBytes / sizeof(T)));
}

class WordWriter {
 public:
  explicit WordWriter(std::vector<uint32_t>& out) : out_(out) {}

  void u32(uint32_t w) { out_.push_back(w); }
  void byte(uint8_t b) { out_.push_back(b); }
  // Sequence counts; callers keep every sequence below 2^32 elements.
  void count(size_t n);
  void variant(uint32_t index) { out_.push_back(index); }
  void option_tag(bool present) { out_.push_back(present ? 1 : 0); }
  void digest(const Digest& d) { out_.insert(out_.end(), d.words.begin(), d.words.end()); }
  // A byte vector: the count, then one word per byte.
  void bytes(std::span<const uint8_t> b);
  // A fixed-size byte array: one word per byte, no count.
  void byte_array(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
  // A sequence of words: the count, then the words.
  void words(std::span<const uint32_t> w);
  // The byte length, then the bytes packed four to a word, little-endian, zero-padded.
  void string(std::string_view s);
  // The same, under the name the byte codec uses, so one receipt walk serves both codecs.
  void text(std::string_view s) { string(s); }

 private:
  std::vector<uint32_t>& out_;
};

class WordReader : public DecodePledges {
 public:
  explicit WordReader(std::span<const uint32_t> words) : words_(words) {}

  size_t remaining() const { return words_.size() - pos_; }

  WordResult<uint32_t> u32();
  WordResult<uint8_t> byte();  // a word of 256 or more: Custom "u8"
  WordResult<uint32_t> count() { return u32(); }
  // The variant word, checked against the number of variants.
  WordResult<uint32_t> variant(uint32_t variants);
  // 0 absent, 1 present, anything else DeserializeBadOption.
  WordResult<bool> option_tag();
  WordResult<Digest> digest();
  WordResult<std::vector<uint8_t>> bytes();
  template <size_t N>
  WordResult<std::array<uint8_t, N>> byte_array() {
    std::array<uint8_t, N> out;
    for (auto& b : out) {
      auto v = byte();
      if (!v) return std::move(v).error();
      b = *v;
    }
    return out;
  }
  WordResult<std::vector<uint32_t>> words();
  WordResult<std::string> string();
  WordResult<std::string> text() { return string(); }  // as WordWriter::text

 private:
  std::span<const uint32_t> words_;
  size_t pos_ = 0;
};

}  // namespace ornix
