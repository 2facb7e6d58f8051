/*
 * Appends Protocol Buffers wire-format pieces to a byte vector, each writer matching a size
 * function in the header so a caller can size a message before writing it. Packed repeated fields
 * and the pprof ValueType pair both work in two steps: they compute the body size first, then
 * write the length prefix and the body. The size and the bytes written must agree byte for byte.
 */
#include "zkvm/codec/protobuf_wire.h"

namespace ornix::protobuf_wire {

// Emits seven bits per byte, lowest first, with the high bit set on every byte but the last; 300
// gives 0xAC 0x02.
void put_varint(std::vector<uint8_t>& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(uint8_t(v) | 0x80);
    v >>= 7;
  }
  out.push_back(uint8_t(v));
}

void put_key(std::vector<uint8_t>& out, uint32_t field, uint32_t wire_type) {
  put_varint(out, (uint64_t(field) << 3) | wire_type);
}

void put_int_field(std::vector<uint8_t>& out, uint32_t field, uint64_t v) {
  // Zero is skipped to match int_field_size, which counts no bytes for it; writing it would make
  // the size function undercount.
  if (v == 0) return;
  put_key(out, field, kWireVarint);
  put_varint(out, v);
}

void put_bool_field(std::vector<uint8_t>& out, uint32_t field, bool v) {
  if (!v) return;
  put_key(out, field, kWireVarint);
  out.push_back(1);
}

void put_length_prefix(std::vector<uint8_t>& out, uint32_t field, size_t body_size) {
  put_key(out, field, kWireLengthDelimited);
  put_varint(out, body_size);
}

void put_bytes_field(std::vector<uint8_t>& out, uint32_t field, std::string_view bytes) {
  put_length_prefix(out, field, bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
}

namespace {

template <typename T>
size_t packed_body(std::span<const T> values) {
  size_t n = 0;
  // Each value is sized by its 64-bit pattern, so a negative int64 takes the full 10 varint bytes.
  for (T v : values) n += varint_size(uint64_t(v));
  return n;
}

template <typename T>
size_t packed_field(uint32_t field, std::span<const T> values) {
  // An empty list counts nothing, not even a key, matching the early return in put_packed.
  return values.empty() ? 0 : length_delimited_size(field, packed_body(values));
}

template <typename T>
void put_packed(std::vector<uint8_t>& out, uint32_t field, std::span<const T> values) {
  if (values.empty()) return;
  // The body length is summed in a separate pass before any varint is written, because the prefix
  // comes first.
  put_length_prefix(out, field, packed_body(values));
  for (T v : values) put_varint(out, uint64_t(v));
}

}  // namespace

size_t packed_body_size(std::span<const uint64_t> values) { return packed_body(values); }
size_t packed_field_size(uint32_t field, std::span<const uint64_t> values) {
  return packed_field(field, values);
}
void put_packed_field(std::vector<uint8_t>& out, uint32_t field, std::span<const uint64_t> values) {
  put_packed(out, field, values);
}
size_t packed_body_size(std::span<const int64_t> values) { return packed_body(values); }
size_t packed_field_size(uint32_t field, std::span<const int64_t> values) {
  return packed_field(field, values);
}
void put_packed_field(std::vector<uint8_t>& out, uint32_t field, std::span<const int64_t> values) {
  put_packed(out, field, values);
}

}  // namespace ornix::protobuf_wire

namespace ornix {

namespace {
// first and second become fields 1 and 2, each left out when 0, so two zeros give an empty body.
size_t pair_body_size(int64_t first, int64_t second) {
  using namespace protobuf_wire;
  return int_field_size(1, uint64_t(first)) + int_field_size(2, uint64_t(second));
}
}  // namespace

size_t pprof_pair_size(uint32_t field, int64_t first, int64_t second) {
  return protobuf_wire::length_delimited_size(field, pair_body_size(first, second));
}

void pprof_encode_pair(uint32_t field, int64_t first, int64_t second, std::vector<uint8_t>& out) {
  using namespace protobuf_wire;
  // The prefix uses the same pair_body_size as pprof_pair_size, so the reported size equals the
  // appended bytes; field 6 with 1 and 2 gives body 08 01 10 02 and 6 bytes in all.
  put_length_prefix(out, field, pair_body_size(first, second));
  put_int_field(out, 1, uint64_t(first));
  put_int_field(out, 2, uint64_t(second));
}

}  // namespace ornix
