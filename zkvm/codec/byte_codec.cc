/*
 * Implements a little-endian byte codec. It has a reader for fixed-width integers, length-prefixed
 * bytes, words and text, digests, durations and an optional work nonce, plus a writer for that
 * nonce. A counted field sequence refuses reads past its declared length. Every reader call
 * advances one shared position. Failed fixed-width, text and nonce-length reads move that position
 * to the end of input, so every later read fails too. Text is checked by a local UTF-8 validator
 * that reports where the bytes went wrong.
 */
#include "zkvm/codec/byte_codec.h"

#include <algorithm>

#include "zkvm/codec/word_codec.h"

namespace ornix {
namespace {

// UTF-8 validation that reports where it failed: the index of the first byte after the valid
// prefix, and the length of the invalid sequence (absent when the input ends inside one).
struct Utf8Failure {
  size_t valid_up_to;
  std::optional<size_t> error_len;
};

std::optional<Utf8Failure> check_utf8(std::span<const uint8_t> v) {
  size_t i = 0;
  const size_t n = v.size();
  auto cont = [](uint8_t b) { return (b & 0xC0) == 0x80; };
  while (i < n) {
    const uint8_t first = v[i];
    if (first < 0x80) {
      ++i;
      continue;
    }
    const size_t start = i;
    auto fail = [&](std::optional<size_t> len) { return Utf8Failure{start, len}; };
    size_t width = 0;
    // Lead bytes 0x80 to 0xC1 (continuation bytes and overlong two-byte leads) and bytes above
    // 0xF4 are invalid on their own. They are reported as a one-byte error.
    if (first >= 0xC2 && first <= 0xDF) width = 2;
    else if (first >= 0xE0 && first <= 0xEF) width = 3;
    else if (first >= 0xF0 && first <= 0xF4) width = 4;
    else return fail(1);
    // A multi-byte lead that is the last byte of input is an incomplete sequence, so it is
    // reported without a length.
    if (i + 1 >= n) return fail(std::nullopt);
    const uint8_t second = v[i + 1];
    bool ok_second;
    switch (width) {
      case 2: ok_second = cont(second); break;
      case 3:
        // The valid range of the second byte depends on the lead. After 0xE0 it must be at least
        // 0xA0, ruling out overlong forms. After 0xED it must be at most 0x9F, ruling out
        // surrogates. After 0xF0 it must be at least 0x90. After 0xF4 it must be at most 0x8F,
        // ruling out anything above U+10FFFF.
        ok_second = (first == 0xE0 && second >= 0xA0 && second <= 0xBF) ||
                    (first >= 0xE1 && first <= 0xEC && cont(second)) ||
                    (first == 0xED && second >= 0x80 && second <= 0x9F) || (first >= 0xEE && cont(second));
        break;
      default:
        ok_second = (first == 0xF0 && second >= 0x90 && second <= 0xBF) ||
                    (first >= 0xF1 && first <= 0xF3 && cont(second)) ||
                    (first == 0xF4 && second >= 0x80 && second <= 0x8F);
    }
    if (!ok_second) return fail(1);
    for (size_t k = 2; k < width; ++k) {
      if (i + k >= n) return fail(std::nullopt);
      // A bad third or fourth byte gives length k, the count of bytes before it. For example, E2
      // 82 41 fails at the index of E2 with length 2.
      if (!cont(v[i + k])) return fail(k);
    }
    i += width;
  }
  return std::nullopt;
}

}  // namespace

ByteCodecError ByteCodecError::bad_variant(uint32_t index, uint32_t variants) {
  return message("invalid value: integer `" + std::to_string(index) + "`, expected variant index 0 <= i < " +
                 std::to_string(variants));
}

std::string ByteCodecError::to_string() const {
  switch (kind) {
    case Kind::EndOfInput: return "io error: " + detail;
    case Kind::InvalidUtf8: return "string is not valid utf8: " + detail;
    case Kind::InvalidOptionTag: return "tag for enum is not valid, found " + std::to_string(tag);
    case Kind::Message: return detail;
  }
  return detail;
}

void ByteWriter::optional_nonce(const std::optional<WkprNonce>& nonce) {
  option_tag(nonce.has_value());
  if (!nonce) return;
  // The log is written as a 20-byte count-prefixed blob, from log[4] down to log[0], with each
  // word's bytes most significant first. The 160-bit number therefore reads big-endian, matching
  // ByteReader::optional_nonce.
  count(20);
  for (size_t i = nonce->log.size(); i-- > 0;)
    for (int shift = 24; shift >= 0; shift -= 8) u8(static_cast<uint8_t>(nonce->log[i] >> shift));
  u64(nonce->job);
  u32(nonce->segment);
}

ByteResult<uint64_t> ByteReader::fixed(size_t n) {
  if (remaining() < n) {
    pos_ = in_.size();
    return ByteCodecError::unexpected_eof();
  }
  uint64_t v = 0;
  // Little-endian: in_[pos_] is the lowest byte. For example, bytes 01 02 read as a u16 give
  // 0x0201.
  for (size_t i = 0; i < n; ++i) v |= uint64_t(in_[pos_ + i]) << (8 * i);
  pos_ += n;
  return v;
}

ByteResult<uint8_t> ByteReader::u8() {
  ORNIX_ASSIGN_OR_RETURN(uint64_t v, fixed(1));
  return static_cast<uint8_t>(v);
}
ByteResult<uint16_t> ByteReader::u16() {
  ORNIX_ASSIGN_OR_RETURN(uint64_t v, fixed(2));
  return static_cast<uint16_t>(v);
}
ByteResult<uint32_t> ByteReader::u32() {
  ORNIX_ASSIGN_OR_RETURN(uint64_t v, fixed(4));
  return static_cast<uint32_t>(v);
}
ByteResult<uint64_t> ByteReader::u64() { return fixed(8); }

ByteResult<uint32_t> ByteReader::variant(uint32_t variants) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t v, u32());
  // The variant index is read as a u32, and any value at or above the count fails; with four
  // variants, index 4 is refused.
  if (v >= variants) return ByteCodecError::bad_variant(v, variants);
  return v;
}

ByteResult<bool> ByteReader::option_tag() {
  ORNIX_ASSIGN_OR_RETURN(uint8_t t, u8());
  if (t > 1) return ByteCodecError::invalid_option_tag(t);
  return t == 1;
}

ByteResult<Digest> ByteReader::digest() {
  Digest d;
  for (auto& w : d.words) {
    ORNIX_ASSIGN_OR_RETURN(w, u32());
  }
  return d;
}

ByteResult<std::vector<uint8_t>> ByteReader::bytes() {
  ORNIX_ASSIGN_OR_RETURN(uint64_t n, count());
  std::vector<uint8_t> out;
  // Elements arrive one at a time; with too few left, what is there is read, then the end fails.
  const size_t take = static_cast<size_t>(std::min<uint64_t>(n, remaining()));
  out.insert(out.end(), in_.begin() + pos_, in_.begin() + pos_ + take);
  pos_ += take;
  // After a short read, take equals what remained, so pos_ already sits at the end of input.
  if (take < n) return ByteCodecError::unexpected_eof();
  return out;
}

ByteResult<std::vector<uint32_t>> ByteReader::words() {
  ORNIX_ASSIGN_OR_RETURN(uint64_t n, count());
  std::vector<uint32_t> out;
  // The reservation is capped by how many words the remaining input could hold, so a huge count
  // does not allocate up front. The loop then fails at the first missing word.
  out.reserve(static_cast<size_t>(std::min<uint64_t>(n, remaining() / 4)));
  for (uint64_t i = 0; i < n; ++i) {
    ORNIX_ASSIGN_OR_RETURN(uint32_t w, u32());
    out.push_back(w);
  }
  return out;
}

ByteResult<std::string> ByteReader::text() {
  ORNIX_ASSIGN_OR_RETURN(uint64_t n, count());
  // Unlike bytes(), a short text returns no partial data; the position simply jumps to the end.
  if (n > remaining()) {
    pos_ = in_.size();
    return ByteCodecError::short_read();
  }
  const auto b = in_.subspan(pos_, static_cast<size_t>(n));
  pos_ += static_cast<size_t>(n);
  // The position has already moved past the text, so invalid UTF-8 is still consumed.
  if (auto f = check_utf8(b)) {
    std::string detail = f->error_len ? "invalid utf-8 sequence of " + std::to_string(*f->error_len) +
                                            " bytes from index " + std::to_string(f->valid_up_to)
                                      : "incomplete utf-8 byte sequence from index " + std::to_string(f->valid_up_to);
    return ByteCodecError{ByteCodecError::Kind::InvalidUtf8, std::move(detail), 0};
  }
  return std::string(b.begin(), b.end());
}

ByteResult<Duration> ByteReader::duration() {
  ORNIX_ASSIGN_OR_RETURN(uint64_t s, u64());
  ORNIX_ASSIGN_OR_RETURN(uint32_t ns, u32());
  constexpr uint32_t kNanos = 1'000'000'000;
  // Nanoseconds of one second or more carry into the seconds. For example, s = 1 and ns =
  // 2'500'000'000 give 3 s and 500'000'000 ns. The carry is at most 4, and a seconds sum that
  // would overflow fails.
  const uint64_t carry = ns / kNanos;
  if (s > UINT64_MAX - carry) return ByteCodecError::message("overflow deserializing Duration");
  return Duration{s + carry, ns % kNanos};
}

ByteResult<std::optional<WkprNonce>> ByteReader::optional_nonce() {
  ORNIX_ASSIGN_OR_RETURN(bool present, option_tag());
  if (!present) return std::optional<WkprNonce>();
  ORNIX_ASSIGN_OR_RETURN(uint64_t len, count());
  if (len > remaining()) {
    pos_ = in_.size();
    return ByteCodecError::short_read();
  }
  // A wrong but in-bounds length skips that many bytes before failing, so the reader stays aligned
  // past the blob.
  if (len != 20) {
    pos_ += static_cast<size_t>(len);
    return ByteCodecError::message("invalid length " + std::to_string(len) +
                                   ", expected 160 bits of binary data in big endian order");
  }
  WkprNonce nonce;
  for (size_t i = 0; i < 20; ++i) {
    // Bytes 0 to 3 fill log[4] and bytes 16 to 19 fill log[0], each byte shifted in from the
    // right.
    const size_t word = 4 - i / 4;  // big-endian: the first byte is the most significant
    nonce.log[word] = nonce.log[word] << 8 | in_[pos_ + i];
  }
  pos_ += 20;
  ORNIX_ASSIGN_OR_RETURN(nonce.job, u64());
  ORNIX_ASSIGN_OR_RETURN(nonce.segment, u32());
  return std::optional<WkprNonce>(nonce);
}

std::optional<ByteCodecError> FieldSeq::take() {
  // A read past the declared field count fails with an error naming the total and the expected
  // description, and it never touches the reader.
  if (left_ == 0)
    return ByteCodecError::message("invalid length " + std::to_string(total_) + ", expected " + description_);
  --left_;
  return std::nullopt;
}

ByteResult<uint32_t> FieldSeq::seq_next_u32() {
  if (auto e = take()) return *e;
  return reader_.u32();
}

ByteResult<uint64_t> FieldSeq::seq_next_u64() {
  if (auto e = take()) return *e;
  return reader_.u64();
}

ByteResult<std::optional<WkprNonce>> FieldSeq::seq_next_tagged() {
  if (auto e = take()) return *e;
  return reader_.optional_nonce();
}

}  // namespace ornix
