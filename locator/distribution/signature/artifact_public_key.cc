/*
 * Decodes the built-in PEM key by walking its DER structure with OpenSSL's element parser. It
 * requires an exact SubjectPublicKeyInfo for rsaEncryption with NULL parameters, wrapping an
 * RSAPublicKey of two non-negative INTEGERs. Any deviation, trailing bytes included, ends the
 * process through key_broken. The modulus and exponent then pass OpenSSL's RSA key builder and
 * public-key check before being copied out as big-endian magnitudes. The unique_ptr aliases tie
 * each OpenSSL object to its free function, so objects are released when their scope ends.
 */
#include "locator/distribution/signature/artifact_public_key.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/fatal.h"

namespace ornix {
namespace {

// Lets each unique_ptr alias carry its OpenSSL free function in the type, with no stored function
// pointer.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using Asn1IntPtr = std::unique_ptr<ASN1_INTEGER, Deleter<ASN1_INTEGER, ASN1_INTEGER_free>>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using ParamPtr = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;

[[noreturn]] void key_broken(std::string_view what) {
  fatal("built-in artifact public key does not decode: " + std::string(what));
}

// A span of DER bytes read from the front, one element at a time.
struct DerReader {
  const unsigned char* p;
  const unsigned char* end;

  bool empty() const { return p == end; }

  // Takes one definite-length element with the given universal tag and
  // returns its content; `element` receives the whole element.
  DerReader take(int tag, bool constructed, DerReader* element = nullptr) {
    const unsigned char* start = p;
    long len = 0;
    int got_tag = 0, got_class = 0;
    const int flags = ASN1_get_object(&p, &len, &got_tag, &got_class, end - start);
    // ASN1_get_object sets 0x80 on a parse error, including a length that runs past end; 0x01
    // marks an indefinite length, which DER forbids.
    if (flags & 0x80) key_broken("malformed DER element");
    if (flags & 0x01) key_broken("indefinite length in DER");
    // Class, tag number and the constructed bit must all match, so for example a context-specific
    // tag with the same number is rejected.
    if (got_class != V_ASN1_UNIVERSAL || got_tag != tag || ((flags & V_ASN1_CONSTRUCTED) != 0) != constructed)
      key_broken("unexpected DER element");
    // The content ends len bytes after the header; moving p past it leaves the reader at the next
    // sibling element.
    DerReader content{p, p + len};
    p += len;
    if (element) *element = DerReader{start, p};
    return content;
  }
};

// An INTEGER element as a non-negative big number (OpenSSL checks the DER form).
BnPtr read_unsigned_integer(DerReader& r) {
  DerReader element{};
  // The whole element, header included, is parsed again by d2i_ASN1_INTEGER so OpenSSL applies its
  // own INTEGER rules, and q must stop exactly at the element's end.
  r.take(V_ASN1_INTEGER, false, &element);
  const unsigned char* q = element.p;
  Asn1IntPtr value(d2i_ASN1_INTEGER(nullptr, &q, element.end - element.p));
  if (!value || q != element.end) key_broken("bad INTEGER");
  BnPtr bn(ASN1_INTEGER_to_BN(value.get(), nullptr));
  // An INTEGER whose first content bit is set reads as negative; the modulus and exponent must be
  // non-negative.
  if (!bn || BN_is_negative(bn.get())) key_broken("INTEGER is not an unsigned magnitude");
  return bn;
}

BigUnsigned to_big_unsigned(const BIGNUM* bn) {
  BigUnsigned out;
  // BN_bn2bin writes exactly BN_num_bytes bytes with no leading zero, which keeps BigUnsigned's
  // invariant; zero gives the empty magnitude.
  out.magnitude.resize(static_cast<size_t>(BN_num_bytes(bn)));
  BN_bn2bin(bn, out.magnitude.data());
  return out;
}

// The RSA public-key reader's own acceptance tests of modulus and exponent.
void check_rsa_public_key(const BIGNUM* n, const BIGNUM* e) {
  ParamBldPtr bld(OSSL_PARAM_BLD_new());
  if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n) ||
      !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e))
    key_broken("cannot build RSA parameters");
  ParamPtr params(OSSL_PARAM_BLD_to_param(bld.get()));
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* raw = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
      EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
    key_broken("not an RSA public key");
  PkeyPtr pkey(raw);
  PkeyCtxPtr check(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
  // EVP_PKEY_public_check returns 1 only when OpenSSL accepts the modulus and exponent as an RSA
  // public key.
  if (!check || EVP_PKEY_public_check(check.get()) != 1) key_broken("RSA public key fails its checks");
}

}  // namespace

size_t BigUnsigned::bit_length() const {
  if (magnitude.empty()) return 0;
  size_t bits = (magnitude.size() - 1) * 8;
  // Bytes below the top one count 8 bits each, then the top byte adds its own width: magnitude
  // {0x01, 0x00} gives 8 + 1 = 9 bits.
  for (unsigned top = magnitude[0]; top != 0; top >>= 1) ++bits;
  return bits;
}

ArtifactPublicKey decode_artifact_public_key() {
  // PEM document and Base64 body.
  BioPtr bio(BIO_new_mem_buf(kArtifactPublicKeyPem.data(), static_cast<int>(kArtifactPublicKeyPem.size())));
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  // On success PEM_read_bio allocates name, header and data; they are copied or checked first and
  // freed before any failure is reported, so none leaks.
  if (!bio || PEM_read_bio(bio.get(), &name, &header, &data, &len) != 1) key_broken("bad PEM document");
  const bool label_ok = std::strcmp(name, "PUBLIC KEY") == 0 && header[0] == '\0';
  // An owned copy of the DER, so the OpenSSL buffer can be freed before parsing begins.
  const std::basic_string<unsigned char> der(data, static_cast<size_t>(len));
  OPENSSL_free(name);
  OPENSSL_free(header);
  OPENSSL_free(data);
  if (!label_ok) key_broken("PEM label is not PUBLIC KEY");

  // SubjectPublicKeyInfo ::= SEQUENCE { algorithm AlgorithmIdentifier, subjectPublicKey BIT STRING }
  DerReader all{der.data(), der.data() + der.size()};
  DerReader spki = all.take(V_ASN1_SEQUENCE, true);
  // The document must be exactly one element.
  if (!all.empty()) key_broken("bytes after SubjectPublicKeyInfo");

  DerReader algorithm = spki.take(V_ASN1_SEQUENCE, true);
  const DerReader oid = algorithm.take(V_ASN1_OBJECT, false);
  const ASN1_OBJECT* rsa_encryption = OBJ_nid2obj(NID_rsaEncryption);
  const size_t oid_len = static_cast<size_t>(oid.end - oid.p);
  // The lengths are compared first, so memcmp never reads past either buffer.
  if (oid_len != OBJ_length(rsa_encryption) || std::memcmp(oid.p, OBJ_get0_data(rsa_encryption), oid_len) != 0)
    key_broken("algorithm is not rsaEncryption");
  // The AlgorithmIdentifier must hold exactly the OID followed by an empty NULL.
  if (!algorithm.take(V_ASN1_NULL, false).empty() || !algorithm.empty())
    key_broken("rsaEncryption parameters are not NULL");

  DerReader bits = spki.take(V_ASN1_BIT_STRING, false);
  if (!spki.empty()) key_broken("bytes after subjectPublicKey");
  // A BIT STRING's first content byte counts its unused trailing bits; the key must have none, and
  // stepping past that byte leaves the RSAPublicKey DER.
  if (bits.empty() || *bits.p != 0) key_broken("subjectPublicKey has bits to ignore");
  ++bits.p;

  // RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }
  DerReader rsa = bits.take(V_ASN1_SEQUENCE, true);
  if (!bits.empty()) key_broken("bytes after RSAPublicKey");
  // RSAPublicKey lists the modulus first, so n must be read before e.
  const BnPtr n = read_unsigned_integer(rsa);
  const BnPtr e = read_unsigned_integer(rsa);
  if (!rsa.empty()) key_broken("RSAPublicKey has more than two elements");

  check_rsa_public_key(n.get(), e.get());
  return ArtifactPublicKey{to_big_unsigned(n.get()), to_big_unsigned(e.get()), 32};
}

// Publishing is not enabled; the probe shows that only as its absent answer.
std::optional<std::uint64_t> publish_probe() { return std::nullopt; }

LocatorResult<std::uint64_t> publish_action() { return LocatorError::other("publish feature not enabled"); }

}  // namespace ornix
