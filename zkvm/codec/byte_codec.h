// The byte codec: the fixed-width little-endian form in which receipts and related messages
// travel between processes. Fields in declared order with nothing between them; u64 counts
// and lengths; u32 variant indices; one tag byte for optional values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binfmt/wkpr_nonce.h"
#include "common/error.h"
#include "common/expected.h"
#include "core/digest.h"
#include "zkvm/codec/decode_pledges.h"

namespace ornix {

struct ByteCodecError {
  enum class Kind : uint8_t { EndOfInput, InvalidUtf8, InvalidOptionTag, Message };

  Kind kind = Kind::Message;
  std::string detail;  // EndOfInput: the io detail; InvalidUtf8: the UTF-8 error; Message: the text
  uint32_t tag = 0;    // InvalidOptionTag

  // A fixed-width read or a vector element found too few bytes.
  static ByteCodecError unexpected_eof() { return {Kind::EndOfInput, "unexpected end of file", 0}; }
  // A text or a 160-bit number declares more bytes than remain.
  static ByteCodecError short_read() { return {Kind::EndOfInput, "", 0}; }
  static ByteCodecError invalid_option_tag(uint32_t t) { return {Kind::InvalidOptionTag, "", t}; }
  static ByteCodecError message(std::string text) { return {Kind::Message, std::move(text), 0}; }
  // "invalid value: integer `i`, expected variant index 0 <= i < n"
  static ByteCodecError bad_variant(uint32_t index, uint32_t variants);

  std::string to_string() const;
  Error to_error() const { return Error(to_string()); }
  bool operator==(const ByteCodecError&) const = default;
};

template <typename T>
using ByteResult = Expected<T, ByteCodecError>;

struct Duration {
  uint64_t seconds = 0;
  uint32_t nanos = 0;  // below 10^9 once read
  bool operator==(const Duration&) const = default;
};

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

  void u8(uint8_t v) { out_.push_back(v); }
  void u16(uint16_t v) { put(v, 2); }
  void u32(uint32_t v) { put(v, 4); }
  void u64(uint64_t v) { put(v, 8); }
  void count(size_t n) { u64(n); }
  void variant(uint32_t index) { u32(index); }
  void option_tag(bool present) { u8(present ? 1 : 0); }
  void digest(const Digest& d) { raw(d.bytes()); }
  void bytes(std::span<const uint8_t> b) {
    count(b.size());
    raw(b);
  }
  void words(std::span<const uint32_t> w) {
    count(w.size());
    for (uint32_t x : w) u32(x);
  }
  void text(std::string_view s) { bytes({reinterpret_cast<const uint8_t*>(s.data()), s.size()}); }
  void duration(const Duration& d) {
    u64(d.seconds);
    u32(d.nanos);
  }
  // Absent: tag 0. Present: tag 1, log as 20 big-endian bytes with their length, job, segment.
  void optional_nonce(const std::optional<WkprNonce>& nonce);

 private:
  void put(uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void raw(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }

  std::vector<uint8_t>& out_;
};

class ByteReader : public DecodePledges {
 public:
  explicit ByteReader(std::span<const uint8_t> in) : in_(in) {}

  size_t remaining() const { return in_.size() - pos_; }
  size_t position() const { return pos_; }

  ByteResult<uint8_t> u8();
  ByteResult<uint16_t> u16();
  ByteResult<uint32_t> u32();
  ByteResult<uint64_t> u64();
  ByteResult<uint64_t> count() { return u64(); }
  ByteResult<uint32_t> variant(uint32_t variants);
  ByteResult<bool> option_tag();
  ByteResult<Digest> digest();
  ByteResult<std::vector<uint8_t>> bytes();
  ByteResult<std::vector<uint32_t>> words();
  ByteResult<std::string> text();
  ByteResult<Duration> duration();
  ByteResult<std::optional<WkprNonce>> optional_nonce();

 private:
  ByteResult<uint64_t> fixed(size_t n);

  std::span<const uint8_t> in_;
  size_t pos_ = 0;
};

// The fields of a structure read as a fixed number of fields: each read takes one from the
// count of fields still expected, and fails when none is left.
class FieldSeq {
 public:
  FieldSeq(ByteReader& reader, size_t fields, std::string description)
      : reader_(reader), left_(fields), total_(fields), description_(std::move(description)) {}

  ByteResult<uint32_t> seq_next_u32();
  ByteResult<uint64_t> seq_next_u64();
  ByteResult<std::optional<WkprNonce>> seq_next_tagged();

 private:
  // "invalid length <fields read>, expected <description>" when no field is left.
  std::optional<ByteCodecError> take();

  ByteReader& reader_;
  size_t left_;
  size_t total_;
  std::string description_;
};

}  // namespace ornix
