// The lift programs: one RV32IM segment seal checked inside the recursion circuit, its claim
// (and for the work-carrying lift its work) decoded from the segment's globals.
#include "circuit-recursion/circuit/recursion_system.h"
#include "circuit-recursion/gen/claim_cells.h"
#include "circuit-recursion/gen/programs.h"
#include "circuit-recursion/gen/published_claim.h"
#include "circuit-recursion/gen/seal_check.h"
#include "circuit-rv32im/constraints/rv32im_circuit.h"

namespace ornix::recursion::gen {
namespace {

// Where the claim lives among the segment's 90 globals.
constexpr size_t kInput = 0, kIsTerminate = 16, kOutput = 17, kNonce = 33, kPreRoot = 54, kPostRoot = 70, kUserExit = 86,
                 kHaltType = 87;

}  // namespace

Result<RecursionProgram> lift_program(size_t po2, bool work) {
  ProgramBuilder b;
  Recorder r(b);
  const std::vector<RecVal> root = r.read_integers(8);
  const auto facts = check_seal(r, circuit::rv32im_v2::rv32im_constraint_system().def(), po2);
  const std::vector<RecVal>& g = facts.outputs;
  const RecVal one = r.konst(FpExt::one()), zero = r.konst(FpExt());
  auto boolean = [&](const RecVal& v) { r.eq(r.mul(v, v), v); };
  // A terminating segment halts (halt type 0: no post state) or pauses (1); any other ends in a
  // split with no output.
  const RecVal term = g[kIsTerminate], halt = g[kHaltType];
  boolean(term);
  r.eq(r.mul(term, r.mul(halt, r.sub(halt, one))), zero);
  const RecVal keep_post = r.sub(one, r.mul(term, r.sub(one, halt)));
  std::vector<RecVal> words;
  auto halves = [&](size_t at, const RecVal& factor) {
    for (size_t i = 0; i < 16; ++i) words.push_back(r.mul(g[at + i], factor));
  };
  auto zero_pc = [&] {
    for (int i = 0; i < 4; ++i) words.push_back(zero);
  };
  halves(kInput, one);
  zero_pc();
  halves(kPreRoot, one);
  zero_pc();
  halves(kPostRoot, keep_post);
  const RecVal halted = r.mul(term, halt);
  const RecVal split = r.mul(r.sub(one, term), r.konst(FpExt(Fp(2))));
  const RecVal sys = r.add(halted, split);
  const RecVal user = r.mul(term, g[kUserExit]);
  words.push_back(sys);
  words.push_back(user);
  halves(kOutput, term);
  const ClaimCells c = claim_cells(r, words);
  const DigestCells pre = system_state_digest(r, c.pre_root, c.pre_pc);
  const DigestCells post = system_state_digest(r, c.post_root, c.post_pc);
  // The user exit word is a half-word here: SHA-256 holds it below 2^16.
  const DigestCells claim = receipt_claim_digest(r, c.input, pre, post, c.output, c.sys_exit, user);
  if (!work) return publish_claim(r, root, words, claim, nullptr);
  // The segment's work: its own nonce as both ends of the range, its 2^po2 cycles as value.
  const std::vector<RecVal> nonce(g.begin() + kNonce, g.begin() + kNonce + 16);
  const uint64_t cycles = uint64_t{1} << po2;
  WorkCells w{nonce, nonce, {}};
  for (int i = 0; i < 4; ++i) w.value.push_back(r.konst(FpExt(Fp(uint32_t(cycles >> (16 * i)) & 0xFFFF))));
  return publish_claim(r, root, words, claim, &w);
}

}  // namespace ornix::recursion::gen
