/*
 * Reads the protobuf wire format from a Cursor whose p moves toward end as bytes are consumed.
 * Each reader returns a DecodeError with an empty path on malformed or truncated input; read_key
 * splits a key into field number and wire type, read_length bounds a length by the bytes left, and
 * skip_field passes over a field the caller does not handle.
 */
#include "zkvm/host/protos/pb_codec.h"

#include "common/utf8.h"

namespace ornix::pb {

// Path {"ReceiptClaim", "pre"} with "invalid varint" gives "failed to decode Protobuf message:
// ReceiptClaim: pre: invalid varint".
std::string DecodeError::message() const {
  std::string out = "failed to decode Protobuf message: ";
  for (const std::string& entry : path) out += entry + ": ";
  return out + description;
}

const char* wire_type_name(WireType wt) {
  switch (wt) {
    case WireType::Varint: return "Varint";
    case WireType::SixtyFourBit: return "SixtyFourBit";
    case WireType::LengthDelimited: return "LengthDelimited";
    case WireType::StartGroup: return "StartGroup";
    case WireType::EndGroup: return "EndGroup";
    case WireType::ThirtyTwoBit: return "ThirtyTwoBit";
  }
  return "?";
}

// Seven bits per byte, lowest group first, a set high bit meaning more follow: bytes AC 02 give
// 0x2C | 2 << 7 = 300.
DecodeResult<uint64_t> read_varint(Cursor& in) {
  uint64_t v = 0;
  for (int i = 0; i < 10; ++i) {
    if (in.p == in.end) return DecodeError{"invalid varint", {}};
    const uint8_t b = *in.p++;
    // The tenth byte holds only the 64th bit.
    if (i == 9 && b > 1) return DecodeError{"invalid varint", {}};
    v |= uint64_t(b & 0x7F) << (7 * i);
    if (b < 0x80) return v;
  }
  return DecodeError{"invalid varint", {}};
}

// Key 0x0A gives field 1 and wire type 2, LengthDelimited; wire types 6 and 7, field 0 and keys
// above 32 bits are refused.
DecodeStatus read_key(Cursor& in, uint32_t& number, WireType& wt) {
  ORNIX_ASSIGN_OR_RETURN(uint64_t key, read_varint(in));
  if (key > 0xFFFFFFFFull) return DecodeError{"invalid key value: " + std::to_string(key), {}};
  const uint32_t w = static_cast<uint32_t>(key & 7);
  if (w > 5) return DecodeError{"invalid wire type value: " + std::to_string(w), {}};
  number = static_cast<uint32_t>(key >> 3);
  if (number == 0) return DecodeError{"invalid tag value: 0", {}};
  wt = static_cast<WireType>(w);
  return {};
}

DecodeResult<size_t> read_length(Cursor& in) {
  ORNIX_ASSIGN_OR_RETURN(uint64_t len, read_varint(in));
  // The length must fit in the bytes left after it; the cursor then sits at the field's first
  // byte.
  if (len > uint64_t(in.end - in.p)) return DecodeError{"buffer underflow", {}};
  return static_cast<size_t>(len);
}

DecodeStatus expect_wire_type(WireType found, WireType wanted) {
  if (found == wanted) return {};
  return DecodeError{std::string("invalid wire type: ") + wire_type_name(found) + " (expected " +
                         wire_type_name(wanted) + ")",
                     {}};
}

DecodeStatus check_utf8(const std::string& s) {
  if (is_valid_utf8(std::string_view(s))) return {};
  return DecodeError{"invalid string value: data is not UTF-8 encoded", {}};
}

// `budget` bounds group nesting, one level per StartGroup; a group is skipped field by field up to
// the EndGroup with its own number.
DecodeStatus skip_field(Cursor& in, uint32_t number, WireType wt, uint32_t budget) {
  if (budget == 0) return DecodeError{"recursion limit reached", {}};
  size_t skip = 0;
  switch (wt) {
    case WireType::Varint: {
      ORNIX_TRY(read_varint(in));
      return {};
    }
    case WireType::SixtyFourBit: skip = 8; break;
    case WireType::ThirtyTwoBit: skip = 4; break;
    case WireType::LengthDelimited: {
      ORNIX_ASSIGN_OR_RETURN(skip, read_length(in));
      break;
    }
    case WireType::StartGroup:
      for (;;) {
        uint32_t inner = 0;
        WireType inner_wt{};
        ORNIX_TRY(read_key(in, inner, inner_wt));
        if (inner_wt == WireType::EndGroup) {
          if (inner != number) return DecodeError{"unexpected end group tag", {}};
          return {};
        }
        ORNIX_TRY(skip_field(in, inner, inner_wt, budget - 1));
      }
    case WireType::EndGroup: return DecodeError{"unexpected end group tag", {}};
  }
  // Fixed-width and length-delimited fields share this check, so a short buffer leaves the cursor
  // where it was.
  if (skip > size_t(in.end - in.p)) return DecodeError{"buffer underflow", {}};
  in.p += skip;
  return {};
}

}  // namespace ornix::pb
