/*
 * Loads a Groth16 verifying key, a proof and three digests from fixture files once, then times
 * full verification, one BN254 pairing, a G2 subgroup check and a BN254 base-field multiplication.
 */
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "groth16/bn254/pairing.h"
#include "groth16/src/types/proof_json.h"
#include "groth16/src/types/seal.h"
#include "groth16/src/verifier/groth16_verifier.h"

namespace ornix::groth16 {
namespace {

// Reads a whole fixture file into a string; the directory comes from the ORNIX_GROTH16_FIXTURES
// macro.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(ORNIX_GROTH16_FIXTURES) + "/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parses 64 hex digits, two per byte, first pair first; shorter text throws from substr or stoi.
Digest digest_from_hex(const std::string& hex) {
  std::array<uint8_t, 32> b{};
  for (size_t i = 0; i < 32; ++i) b[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return Digest::from_bytes(b);
}

// The test circuit's key and a proof of five public inputs made from three digests.
struct Proof {
  VerifyingKey key;
  Bytes seal;
  Digest root, claim, id;
  Proof() {
    std::istringstream constants(fixture("fixture-key.txt"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(constants, l);) lines.push_back(l);
    key = VerifyingKey::from_constants(std::vector<std::string_view>(lines.begin(), lines.end())).value();
    // JSON text becomes a ProofJson, then a Seal, then the seal's byte vector.
    seal = Seal::from_proof_json(ProofJson::from_json_text(fixture("digest-proof.json")).value()).value().to_vec();
    std::istringstream digests(fixture("digest-inputs.txt"));
    std::string r, c, i;
    // Three whitespace-separated hex strings, read in the order root, claim, id.
    digests >> r >> c >> i;
    root = digest_from_hex(r);
    claim = digest_from_hex(c);
    id = digest_from_hex(i);
  }
};

// One Groth16 check of a receipt: preparation (e(alpha, beta), the lines of gamma and delta,
// decoding with the subgroup check of B, the public input) and the pairing check.
void BM_Groth16Verify(benchmark::State& state) {
  const Proof p;
  for (auto _ : state) {
    // The verifier is created inside the loop, so decoding and preparation are timed with every
    // pairing check.
    auto v = Groth16Verifier::create(p.seal, p.root, p.claim, p.id, p.key);
    if (!v.ok() || !v.value().verify().ok()) state.SkipWithError("the proof does not verify");
  }
}
BENCHMARK(BM_Groth16Verify)->Unit(benchmark::kMillisecond);

void BM_Bn254Pairing(benchmark::State& state) {
  const Proof p;
  // The key's alpha and beta, fixed across iterations.
  for (auto _ : state) benchmark::DoNotOptimize(bn254::pairing(p.key.alpha, p.key.beta));
}
BENCHMARK(BM_Bn254Pairing)->Unit(benchmark::kMicrosecond);

void BM_Bn254G2SubgroupCheck(benchmark::State& state) {
  const Proof p;
  for (auto _ : state) benchmark::DoNotOptimize(bn254::in_g2_subgroup(p.key.beta));
}
BENCHMARK(BM_Bn254G2SubgroupCheck)->Unit(benchmark::kMicrosecond);

void BM_Bn254FqMul(benchmark::State& state) {
  // Chained on its own result, like the field benchmarks above, so each multiply waits for the
  // last.
  bn254::Fq a = bn254::Fq::from_u64(12345), b = bn254::Fq::from_u64(67890);
  for (auto _ : state) {
    a = a * b;
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_Bn254FqMul);

}  // namespace
}  // namespace ornix::groth16
