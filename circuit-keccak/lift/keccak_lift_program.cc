#include "circuit-keccak/lift/keccak_lift_program.h"

#include <string>
#include <vector>

#include "circuit-keccak/prove/keccak_circuit.h"
#include "circuit-recursion/builder/program_builder.h"
#include "circuit-recursion/gen/claim_cells.h"
#include "circuit-recursion/gen/recorder.h"
#include "circuit-recursion/gen/seal_check.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/hal/cpu_hal.h"
#include "zkp/prove/poly_group.h"

namespace ornix::circuit::keccak {
namespace {

using recursion::ProgramBuilder;
using recursion::RecursionProgram;
using recursion::gen::DigestCells;
using recursion::gen::Recorder;
using Val = recursion::gen::RecVal;

// The claim digest as the globals hold it: 16 half-words, low half first.
constexpr size_t kClaimHalves = 16;

// The Keccak circuit has no code rows: its code group is one all-zero column, so the root is
// fixed by the po2 alone.
Digest zero_code_root(uint32_t po2) {
  CpuHal hal(poseidon2_hash_suite());
  const size_t rows = size_t{1} << po2;
  CpuBuffer<Fp> code = hal.new_elem_buffer_filled("code", rows, Fp());
  return PolyGroup::from_trace(hal, code, 1, rows).merkle.root();
}

}  // namespace

Result<RecursionProgram> keccak_lift_program(uint32_t po2) {
  if (po2 < kKeccakLiftMinPo2 || po2 > kKeccakLiftMaxPo2) return Error("po2 " + std::to_string(po2) + " out of range");
  const CircuitDef& def = keccak_constraint_system().def();
  ProgramBuilder b;
  Recorder r(b);
  const std::vector<Val> root = r.read_integers(8);
  const auto facts = recursion::gen::check_seal(r, def, po2);
  // Digest words stand in cells as integers.
  const Digest code = zero_code_root(po2);
  for (size_t k = 0; k < 8; ++k) r.eq(r.word(facts.code_root, k), r.konst(FpExt(Fp(code.words[k]))));
  const std::vector<Val> halves = r.read_elems(kClaimHalves);
  for (size_t k = 0; k < kClaimHalves; ++k) r.eq(halves[k], facts.outputs[k]);
  const Val size = r.read_integers(1)[0];
  r.eq(size, r.konst(FpExt(Fp(uint32_t{1} << po2))));
  r.eq(facts.outputs[kClaimHalves], r.konst(FpExt(Fp(uint32_t{1} << po2))));
  const DigestCells claim = recursion::gen::digest_from_halves(r, halves);
  const recursion::Cell root_block = r.digest_of(root).base;
  return b.finish(root_block, recursion::gen::digest_block(r, claim));
}

}  // namespace ornix::circuit::keccak
