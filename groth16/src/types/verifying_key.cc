/*
 * Hashes the verifying key's points and builds a key from its text constants. Each point hashes as
 * SHA-256 of its big-endian coordinates, with G2 in x.c1, x.c0, y.c1, y.c0 order, and digest
 * combines these hashes in one tagged struct. from_constants parses every constant first and then
 * decodes alpha, beta, gamma, delta and the IC points from fixed positions, so a text error is
 * reported before any curve check.
 */
#include "groth16/src/types/verifying_key.h"

#include "groth16/src/types/point_decode.h"
#include "zkp/core/hash/sha256.h"
#include "zkp/core/hash/tagged_struct.h"

namespace ornix::groth16 {
namespace {

// The point at infinity hashes as zero coordinates; no key of a real setup holds one.
void append_be(Bytes& out, const bn254::Fq& v, bool infinity) {
  const Bytes b = infinity ? Bytes(32, 0) : fq_to_be_bytes(v);
  out.insert(out.end(), b.begin(), b.end());
}

}  // namespace

Digest g1_digest(const bn254::G1Affine& p) {
  Bytes buf;
  // 64 bytes: x, then y.
  append_be(buf, p.x, p.infinity);
  append_be(buf, p.y, p.infinity);
  return sha256_hash_bytes(buf);
}

Digest g2_digest(const bn254::G2Affine& q) {
  Bytes buf;
  // The same coordinate order as the seal and the constants, 128 bytes in all.
  for (const bn254::Fq& v : {q.x.c1, q.x.c0, q.y.c1, q.y.c0}) append_be(buf, v, q.infinity);
  return sha256_hash_bytes(buf);
}

Digest VerifyingKey::digest() const {
  std::vector<Digest> ic_digests;
  for (const auto& p : ic) ic_digests.push_back(g1_digest(p));
  // The order of these five digests defines the key digest; changing it changes every key's
  // digest.
  const Digest downs[] = {g1_digest(alpha), g2_digest(beta), g2_digest(gamma), g2_digest(delta),
                          tagged_fold("ornix_groth16.VerifyingKey.IC", ic_digests)};
  return tagged_struct("ornix_groth16.VerifyingKey", downs, {});
}

Result<VerifyingKey> VerifyingKey::from_constants(std::span<const std::string_view> constants) {
  // 14 is alpha's two constants plus four each for beta, gamma and delta; each further pair is one
  // IC point, so 26 constants give six IC points, and exactly 14 gives an empty ic.
  if (constants.size() < 14 || constants.size() % 2 != 0)
    return Error("a verifying key needs 14 constants and two per further IC point, got " +
                 std::to_string(constants.size()));
  std::vector<Bytes> v;
  for (std::string_view c : constants) {
    ORNIX_ASSIGN_OR_RETURN(Bytes b, u256_from_text(c));
    v.push_back(std::move(b));
  }
  auto g2_at = [&](size_t i) {
    // Values i to i + 3 as rows [x.c1, x.c0] and [y.c1, y.c0]; beta comes from values 2 to 5.
    const std::vector<Bytes> rows[] = {{v[i], v[i + 1]}, {v[i + 2], v[i + 3]}};
    return decode_g2_point(rows);
  };
  VerifyingKey key;
  ORNIX_ASSIGN_OR_RETURN(key.alpha, decode_g1_point(std::span(v).subspan(0, 2)));
  ORNIX_ASSIGN_OR_RETURN(key.beta, g2_at(2));
  ORNIX_ASSIGN_OR_RETURN(key.gamma, g2_at(6));
  ORNIX_ASSIGN_OR_RETURN(key.delta, g2_at(10));
  for (size_t i = 14; i < v.size(); i += 2) {
    ORNIX_ASSIGN_OR_RETURN(bn254::G1Affine p, decode_g1_point(std::span(v).subspan(i, 2)));
    key.ic.push_back(p);
  }
  return key;
}

}  // namespace ornix::groth16
