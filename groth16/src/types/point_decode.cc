/*
 * Decodes BN254 curve points from lists of big-endian byte strings. Each coordinate's bytes are
 * reversed and concatenated into one little-endian buffer, which a reader consumes 32 bytes at a
 * time as base-field elements below q. The top bits of the final element carry flags that can mark
 * the point at infinity. A decoded finite point is checked to be on the curve, and a G2 point is
 * also checked to lie in the subgroup.
 */
#include "groth16/src/types/point_decode.h"

#include <algorithm>

namespace ornix::groth16 {
namespace {

using bn254::Fq;
using bn254::Fq2;

// The little-endian buffer that the values form, read element by element.
class ElementReader {
 public:
  explicit ElementReader(Bytes buffer) : buffer_(std::move(buffer)) {}

  // The next 32 bytes as an element below q; the last element first loses its two flag bits.
  Result<Fq> next(bool last, bool* infinity) {
    // Sizes are unsigned, so the second test covers a position beyond the end, where the
    // subtraction would wrap to a huge value.
    if (buffer_.size() - at_ < 32 || buffer_.size() < at_) return short_buffer_error();
    std::array<uint8_t, 32> raw;
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(at_), 32, raw.begin());
    at_ += 32;
    if (last) {
      // The flags are the top two bits of the most significant byte: 1 marks infinity, 3 is
      // refused, and 0 or 2 mean a finite point.
      const uint8_t flags = raw[31] >> 6;
      if (flags == 3) return Error("the call expects empty flags");
      *infinity = flags == 1;
      raw[31] &= 0x3f;
    }
    auto v = Fq::from_le_bytes(raw);
    if (!v) return invalid_data_error();
    return *v;
  }

 private:
  Bytes buffer_;
  size_t at_ = 0;
};

void append_reversed(Bytes& buffer, const Bytes& value) { buffer.insert(buffer.end(), value.rbegin(), value.rend()); }

}  // namespace

Error invalid_data_error() { return Error("the input buffer contained invalid data"); }
Error short_buffer_error() { return Error("I/O error: failed to fill whole buffer"); }

Bytes fq_to_be_bytes(const Fq& v) {
  const auto le = v.to_le_bytes();
  return Bytes(le.rbegin(), le.rend());
}

Result<bn254::G1Affine> decode_g1_point(std::span<const Bytes> values) {
  if (values.size() != 2) return Error("Malformed G1 field element");
  Bytes buffer;
  // A 32-byte x string 00..01 reverses to 01 00..00, the little-endian form of 1.
  append_reversed(buffer, values[0]);
  append_reversed(buffer, values[1]);
  ElementReader reader(std::move(buffer));
  bool infinity = false;
  ORNIX_ASSIGN_OR_RETURN(const Fq x, reader.next(false, nullptr));
  ORNIX_ASSIGN_OR_RETURN(const Fq y, reader.next(true, &infinity));
  if (infinity) return bn254::G1Affine::point_at_infinity();
  const bn254::G1Affine p{x, y, false};
  if (!p.on_curve()) return invalid_data_error();
  return p;
}

Result<bn254::G2Affine> decode_g2_point(std::span<const std::vector<Bytes>> values) {
  if (values.size() != 2 || values[0].size() != 2 || values[1].size() != 2)
    return Error("Malformed G2 field element");
  Bytes buffer;
  for (const auto& row : values) {
    // Within each row the second string is read first: x0 comes from values[0][1] and x1 from
    // values[0][0], and the same holds for y with values[1].
    append_reversed(buffer, row[1]);
    append_reversed(buffer, row[0]);
  }
  ElementReader reader(std::move(buffer));
  bool infinity = false;
  ORNIX_ASSIGN_OR_RETURN(const Fq x0, reader.next(false, nullptr));
  ORNIX_ASSIGN_OR_RETURN(const Fq x1, reader.next(false, nullptr));
  ORNIX_ASSIGN_OR_RETURN(const Fq y0, reader.next(false, nullptr));
  ORNIX_ASSIGN_OR_RETURN(const Fq y1, reader.next(true, &infinity));
  if (infinity) return bn254::G2Affine::point_at_infinity();
  const bn254::G2Affine q{Fq2{x0, x1}, Fq2{y0, y1}, false};
  if (!q.on_curve() || !bn254::in_g2_subgroup(q)) return invalid_data_error();
  return q;
}

}  // namespace ornix::groth16
