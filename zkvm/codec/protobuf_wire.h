// A small writer of the Protocol Buffers wire format: varints, one-byte keys, integer and
// boolean fields left out at their default, length prefixes and packed repeated integers.
// Every writer has a matching size function, so a message can be sized exactly before it is
// written into a buffer of that size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ornix::protobuf_wire {

inline constexpr uint32_t kWireVarint = 0;
inline constexpr uint32_t kWireLengthDelimited = 2;

// Bytes of the varint of v (1 to 10).
constexpr size_t varint_size(uint64_t v) {
  size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

void put_varint(std::vector<uint8_t>& out, uint64_t v);

// The key of a field: the varint of field * 8 + wire type.
constexpr size_t key_size(uint32_t field) { return varint_size(uint64_t(field) << 3); }
void put_key(std::vector<uint8_t>& out, uint32_t field, uint32_t wire_type);

// An integer field: key and varint of the value's 64-bit pattern (no zigzag), left out at 0.
constexpr size_t int_field_size(uint32_t field, uint64_t v) {
  return v == 0 ? 0 : key_size(field) + varint_size(v);
}
void put_int_field(std::vector<uint8_t>& out, uint32_t field, uint64_t v);

// A boolean field: key and 0x01, left out when false.
constexpr size_t bool_field_size(uint32_t field, bool v) { return v ? key_size(field) + 1 : 0; }
void put_bool_field(std::vector<uint8_t>& out, uint32_t field, bool v);

// A length-delimited field holding `body_size` bytes: key, length, body. Always written.
constexpr size_t length_delimited_size(uint32_t field, size_t body_size) {
  return key_size(field) + varint_size(body_size) + body_size;
}
// Writes the key and the length; the caller writes the body next.
void put_length_prefix(std::vector<uint8_t>& out, uint32_t field, size_t body_size);

// A string or bytes field: key, length, bytes. Always written (also when empty).
void put_bytes_field(std::vector<uint8_t>& out, uint32_t field, std::string_view bytes);

// A packed repeated integer field: key, total length of the varints, the varints; left out
// when the list is empty.
size_t packed_body_size(std::span<const uint64_t> values);
size_t packed_field_size(uint32_t field, std::span<const uint64_t> values);
void put_packed_field(std::vector<uint8_t>& out, uint32_t field, std::span<const uint64_t> values);
size_t packed_body_size(std::span<const int64_t> values);
size_t packed_field_size(uint32_t field, std::span<const int64_t> values);
void put_packed_field(std::vector<uint8_t>& out, uint32_t field, std::span<const int64_t> values);

}  // namespace ornix::protobuf_wire

namespace ornix {

// Appends one pprof ValueType as the length-delimited field `field`: type = first (key 0x08)
// and unit = second (key 0x10), each left out when 0. Two zero values give the key and a
// length of 0.
void pprof_encode_pair(uint32_t field, int64_t first, int64_t second, std::vector<uint8_t>& out);

// The bytes that pprof_encode_pair appends.
size_t pprof_pair_size(uint32_t field, int64_t first, int64_t second);

}  // namespace ornix
