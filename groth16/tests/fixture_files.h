// The Groth16 fixtures of the tests: the test circuit's key and proofs (fixtures/README.md).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "groth16/src/types/proof_json.h"
#include "groth16/src/types/seal.h"
#include "groth16/src/types/verifying_key.h"

namespace ornix::groth16::testing {

// Reads the whole file as bytes. EXPECT rather than ASSERT means a missing file records a failure
// and the function goes on to return an empty string.
inline std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(ORNIX_GROTH16_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << name;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Blank lines are dropped, including one left by a trailing newline, so indexes count only real
// entries.
inline std::vector<std::string> fixture_lines(const std::string& name) {
  std::istringstream in(read_fixture(name));
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// The test circuit's verifying key: anyone may prove anything under it.
inline VerifyingKey fixture_key() {
  // The views point into lines, which lives until the function returns.
  const std::vector<std::string> lines = fixture_lines("fixture-key.txt");
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  auto key = VerifyingKey::from_constants(views);
  EXPECT_TRUE(key.ok()) << key.error().to_string();
  return std::move(key).value();
}

inline Bytes seal_of_proof(const std::string& name) {
  auto proof = ProofJson::from_json_text(read_fixture(name));
  EXPECT_TRUE(proof.ok()) << proof.error().to_string();
  auto seal = Seal::from_proof_json(std::move(proof).value());
  EXPECT_TRUE(seal.ok()) << seal.error().to_string();
  return seal.value().to_vec();
}

// Takes the first 64 hex digits, two per byte, in text order. A shorter string throws from substr
// or stoi.
inline Digest digest_from_hex(const std::string& hex) {
  std::array<uint8_t, 32> b{};
  for (size_t i = 0; i < 32; ++i) b[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return Digest::from_bytes(b);
}

// The digests whose public inputs digest-proof.json proves.
struct DigestInputs {
  Digest control_root, claim, control_id;
};
// The first three non-blank lines give control_root, claim and control_id in that order. at()
// throws if there are fewer than three.
inline DigestInputs digest_inputs() {
  const auto lines = fixture_lines("digest-inputs.txt");
  return {digest_from_hex(lines.at(0)), digest_from_hex(lines.at(1)), digest_from_hex(lines.at(2))};
}

}  // namespace ornix::groth16::testing
