#include "locator/distribution/signature/artifact_public_key.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <sstream>
#include <string>
#include <vector>

namespace ornix {
namespace {

TEST(ArtifactPublicKey, BuiltInTextHasTheDocumentShape) {
  EXPECT_EQ(kArtifactPublicKeyPem.size(), 451u);
  EXPECT_EQ(kArtifactPublicKeyPem.find('\r'), std::string_view::npos);
  std::vector<size_t> lengths;
  std::istringstream lines{std::string(kArtifactPublicKeyPem)};
  for (std::string line; std::getline(lines, line);) lengths.push_back(line.size());
  EXPECT_EQ(lengths, (std::vector<size_t>{26, 64, 64, 64, 64, 64, 64, 8, 24}));
  EXPECT_TRUE(kArtifactPublicKeyPem.starts_with("-----BEGIN PUBLIC KEY-----\n"));
  EXPECT_TRUE(kArtifactPublicKeyPem.ends_with("\n-----END PUBLIC KEY-----\n"));
}

TEST(ArtifactPublicKey, DecodesToA2048BitModulusAndThreeByteExponent) {
  const ArtifactPublicKey key = decode_artifact_public_key();
  EXPECT_EQ(key.modulus.bit_length(), 2048u);
  EXPECT_EQ(key.modulus.magnitude.size(), 256u);
  EXPECT_EQ(key.public_exponent.magnitude, (std::vector<std::uint8_t>{0x01, 0x00, 0x01}));
  EXPECT_EQ(key.length_parameter, 32u);
  // Each call decodes anew and yields an equal key.
  EXPECT_EQ(decode_artifact_public_key(), key);
}

// Cross-check against OpenSSL's own SubjectPublicKeyInfo reader.
TEST(ArtifactPublicKey, AgreesWithTheStandardPublicKeyReader) {
  BIO* bio = BIO_new_mem_buf(kArtifactPublicKeyPem.data(), static_cast<int>(kArtifactPublicKeyPem.size()));
  EVP_PKEY* pkey = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  ASSERT_NE(pkey, nullptr);
  BIGNUM* n = nullptr;
  BIGNUM* e = nullptr;
  ASSERT_EQ(EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_N, &n), 1);
  ASSERT_EQ(EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_E, &e), 1);
  std::vector<std::uint8_t> n_bytes(static_cast<size_t>(BN_num_bytes(n)));
  std::vector<std::uint8_t> e_bytes(static_cast<size_t>(BN_num_bytes(e)));
  BN_bn2bin(n, n_bytes.data());
  BN_bn2bin(e, e_bytes.data());
  BN_free(n);
  BN_free(e);
  EVP_PKEY_free(pkey);

  const ArtifactPublicKey key = decode_artifact_public_key();
  EXPECT_EQ(key.modulus.magnitude, n_bytes);
  EXPECT_EQ(key.public_exponent.magnitude, e_bytes);
}

TEST(BigUnsigned, BitLengthCountsFromTheTopSetBit) {
  EXPECT_EQ(BigUnsigned{}.bit_length(), 0u);
  EXPECT_EQ((BigUnsigned{{0x01}}).bit_length(), 1u);
  EXPECT_EQ((BigUnsigned{{0x01, 0x00, 0x01}}).bit_length(), 17u);
  EXPECT_EQ((BigUnsigned{{0x80, 0x00}}).bit_length(), 16u);
}

TEST(PublishHooks, AreNotEnabledOnEveryCall) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(publish_probe(), std::nullopt);
    const auto result = publish_action();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), LocatorErrorKind::Other);
    EXPECT_EQ(result.error().text(), "publish feature not enabled");
    EXPECT_EQ(result.error().text().size(), 27u);
  }
}

}  // namespace
}  // namespace ornix
