// The generic STARK verifier: replays a seal's transcript against a circuit definition, checks
// the constraint polynomial at the out-of-domain point and runs DEEP-FRI on the committed
// register groups. The circuit entries call, in order: absorb_infos, read_outputs,
// open_group(code), open_group(data), read_iop_words(mix size), open_group(accum), verify,
// and then require that no seal word remains.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "zkp/core/hash/hash_suite.h"
#include "zkp/verify/circuit_def.h"
#include "zkp/verify/merkle_verifier.h"
#include "zkp/verify/read_iop.h"

namespace ornix {

class StarkVerifier {
 public:
  StarkVerifier(const CircuitDef& circuit, const HashSuite& suite, std::span<const uint32_t> seal)
      : circuit_(circuit), suite_(suite), iop_(seal, *suite.rng) {}

  // Mixes the proof-system tag and the circuit's tag, hashed with the suite.
  void absorb_infos();
  // Reads the k circuit outputs and po2, mixes their hash and checks po2 <= 24.
  VerifyResult<std::span<const Fp>> read_outputs(size_t k);
  // Reads the top layer of register group g and returns its root.
  VerifyResult<Digest> open_group(size_t g);
  // n draws of random_elem: the circuit's mix.
  std::vector<Fp> read_iop_words(size_t n);
  // The constraint check, the DEEP combination and FRI with all queries.
  VerifyResult<void> verify(std::span<const Fp> outputs, std::span<const Fp> mix);

  ReadIop& iop() { return iop_; }
  size_t po2() const { return po2_; }

 private:
  const HashFn& hash() const { return *suite_.hashfn; }

  const CircuitDef& circuit_;
  const HashSuite& suite_;
  ReadIop iop_;
  size_t po2_ = 0;
  size_t size_ = 0;
  std::array<std::optional<MerkleTreeVerifier>, 3> groups_;
};

// The whole entry sequence above over one seal: the circuit's outputs are checked, the code root
// is compared with nothing, and words left over are a format error.
VerifyResult<void> verify_seal(const CircuitDef& circuit, const HashSuite& suite, std::span<const uint32_t> seal);

}  // namespace ornix
