/*
 * Implements the word codec's writer and reader. The writer appends words to a vector owned by the
 * caller. The reader walks a span with a position cursor: each read checks that enough words
 * remain, advances only on success and otherwise returns a WordCodecError. Sequence reads take a
 * count word first, then their elements. Errors render as text through debug_string.
 */
#include "zkvm/codec/word_codec.h"

#include <cstdio>

#include "common/debug_text.h"
#include "common/utf8.h"
#include "common/fatal.h"

namespace ornix {
WordCodecError WordCodecError::invalid_value(uint32_t word, std::string_view expected) {
  // For a word of 256 read as a byte, the message is "invalid value: integer `256`, expected u8".
  return custom("invalid value: integer `" + std::to_string(word) + "`, expected " + std::string(expected));
}

std::string WordCodecError::debug_string() const {
  switch (kind) {
    case Kind::Custom: return "Custom(" + debug_quoted(message) + ")";
    case Kind::DeserializeBadBool: return "DeserializeBadBool";
    case Kind::DeserializeBadChar: return "DeserializeBadChar";
    case Kind::DeserializeBadOption: return "DeserializeBadOption";
    case Kind::DeserializeBadUtf8: return "DeserializeBadUtf8";
    case Kind::DeserializeUnexpectedEnd: return "DeserializeUnexpectedEnd";
    case Kind::NotSupported: return "NotSupported";
    case Kind::SerializeBufferFull: return "SerializeBufferFull";
  }
  // Reached only for a Kind value outside the enumerators.
  return "NotSupported";
}

void WordWriter::count(size_t n) {
  // The format holds counts in one word; larger sequences cannot be written faithfully.
  ORNIX_CHECK(n <= UINT32_MAX, "sequence too long for the word codec");
  out_.push_back(static_cast<uint32_t>(n));
}

void WordWriter::bytes(std::span<const uint8_t> b) {
  count(b.size());
  out_.insert(out_.end(), b.begin(), b.end());
}

void WordWriter::words(std::span<const uint32_t> w) {
  count(w.size());
  out_.insert(out_.end(), w.begin(), w.end());
}

void WordWriter::string(std::string_view s) {
  count(s.size());
  for (size_t i = 0; i < s.size(); i += 4) {
    uint32_t w = 0;
    // Characters go low byte first. "abcde" writes the count 5, then 0x64636261, then 0x00000065
    // with the last word zero-padded.
    for (size_t j = 0; j < 4 && i + j < s.size(); ++j) w |= uint32_t(static_cast<uint8_t>(s[i + j])) << (8 * j);
    out_.push_back(w);
  }
}

WordResult<uint32_t> WordReader::u32() {
  // pos_ stays put at the end, so repeated reads keep reporting the end of input.
  if (pos_ >= words_.size()) return WordCodecError::unexpected_end();
  return words_[pos_++];
}

WordResult<uint8_t> WordReader::byte() {
  ORNIX_ASSIGN_OR_RETURN(uint32_t w, u32());
  if (w > 0xFF) return WordCodecError::invalid_value(w, "u8");
  return static_cast<uint8_t>(w);
}

WordResult<uint32_t> WordReader::variant(uint32_t variants) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t w, u32());
  // With 5 variants, a word of 5 fails as "variant index 0 <= i < 5".
  if (w >= variants) return WordCodecError::invalid_value(w, "variant index 0 <= i < " + std::to_string(variants));
  return w;
}

WordResult<bool> WordReader::option_tag() {
  ORNIX_ASSIGN_OR_RETURN(uint32_t w, u32());
  // Words 2 and above are not treated as present.
  if (w > 1) return WordCodecError::bad_option();
  return w == 1;
}

WordResult<Digest> WordReader::digest() {
  if (remaining() < 8) {
    // Moving the cursor to the end makes every later read fail too.
    pos_ = words_.size();
    return WordCodecError::unexpected_end();
  }
  Digest d;
  std::copy_n(words_.begin() + pos_, 8, d.words.begin());
  pos_ += 8;
  return d;
}

WordResult<std::vector<uint8_t>> WordReader::bytes() {
  ORNIX_ASSIGN_OR_RETURN(uint32_t n, count());
  std::vector<uint8_t> out;
  // Each byte takes one word, so no more than remaining() bytes can succeed. Capping the
  // reservation there keeps a false count from allocating beyond the input's size; the loop then
  // fails at the end of input.
  out.reserve(std::min<size_t>(n, remaining()));  // one word per byte
  for (uint32_t i = 0; i < n; ++i) {
    ORNIX_ASSIGN_OR_RETURN(uint8_t b, byte());
    out.push_back(b);
  }
  return out;
}

WordResult<std::vector<uint32_t>> WordReader::words() {
  ORNIX_ASSIGN_OR_RETURN(uint32_t n, count());
  // The whole run is checked at once, so a count larger than what is left fails before anything is
  // copied.
  if (n > remaining()) {
    pos_ = words_.size();
    return WordCodecError::unexpected_end();
  }
  std::vector<uint32_t> out(words_.begin() + pos_, words_.begin() + pos_ + n);
  pos_ += n;
  return out;
}

WordResult<std::string> WordReader::string() {
  ORNIX_ASSIGN_OR_RETURN(uint32_t n, count());
  // Rounds up to whole words: 5 bytes take (5 + 3) / 4 = 2 words.
  const size_t word_count = (size_t{n} + 3) / 4;
  if (word_count > remaining()) return WordCodecError::unexpected_end();
  std::string s(n, '\0');
  // Byte i is taken from word i / 4 at bit offset 8 × (i % 4), the reverse of WordWriter::string.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(words_[pos_ + i / 4] >> (8 * (i % 4)));
  pos_ += word_count;
  // The UTF-8 check runs after the cursor has advanced past the packed words.
  if (!is_valid_utf8(s)) return WordCodecError::bad_char();
  return s;
}

}  // namespace ornix
