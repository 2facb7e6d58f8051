// Succinct receipts of chosen claims for the recursion driver tests: a test-only program reads
// a claim (and a work) and publishes it as the generated programs do. Its id is added to the
// allowed set of these tests only, never to the built-in one.
#pragma once

#include <gtest/gtest.h>

#include "circuit-recursion/builder/program_builder.h"
#include "circuit-recursion/gen/published_claim.h"
#include "circuit-recursion/program/control_id.h"
#include "common/fatal.h"
#include "zkvm/claim/claim_words.h"
#include "zkvm/claim/work_claim.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/recursion/recursion_run.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix::testing {

// Reads D8(root), a claim's 74 words and, with `work`, a work's 36; outputs them and publishes
// the root and the digest of the claim (or of the work claim).
inline recursion::RecursionProgram claim_injector(bool work) {
  namespace gen = recursion::gen;
  recursion::ProgramBuilder b;
  gen::Recorder r(b);
  const auto root = r.read_integers(8);
  const gen::ClaimCells c = gen::claim_cells(r, r.read_elems(gen::kClaimWordCount));
  std::optional<gen::WorkCells> w;
  if (work) w = gen::work_cells(r.read_elems(gen::kWorkWordCount));
  const auto pre = gen::system_state_digest(r, c.pre_root, c.pre_pc);
  const auto post = gen::system_state_digest(r, c.post_root, c.post_pc);
  const auto d = gen::receipt_claim_digest(r, c.input, pre, post, c.output, c.sys_exit, c.user_exit);
  return gen::publish_claim(r, root, c.words, d, w ? &*w : nullptr).value();
}

struct InjectorEnv {
  recursion::RecursionProgram injector = claim_injector(false);
  recursion::RecursionProgram work_injector = claim_injector(true);
  Digest injector_id = recursion::control_id(injector, *hash_suite_by_name("poseidon2"));
  Digest work_injector_id = recursion::control_id(work_injector, *hash_suite_by_name("poseidon2"));
  RecursionPrograms programs = [this] {
    RecursionPrograms p = RecursionPrograms::builtin();
    p.control_ids.push_back(injector_id);
    p.control_ids.push_back(work_injector_id);
    return p;
  }();
  Digest root = programs.control_root().value();
  VerifierContext ctx = programs.verifier_context().value();

  SuccinctReceipt<ReceiptClaim> inject(const ReceiptClaim& claim) const {
    auto out = run(injector, claim, nullptr);
    return succinct_receipt_from_recursion(std::move(out), injector_id, MaybePruned<ReceiptClaim>::from_value(claim),
                                           "poseidon2", programs.control_ids, root)
        .value();
  }
  SuccinctReceipt<WorkClaim> inject(const ReceiptClaim& claim, const Work& work) const {
    auto out = run(work_injector, claim, &work);
    const WorkClaim wc{MaybePruned<ReceiptClaim>::from_value(claim), MaybePruned<Work>::from_value(work)};
    return work_receipt_from_recursion(std::move(out), work_injector_id, MaybePruned<WorkClaim>::from_value(wc),
                                       "poseidon2", programs.control_ids, root)
        .value();
  }

 private:
  recursion::RecursionOutput run(const recursion::RecursionProgram& program, const ReceiptClaim& claim,
                                 const Work* work) const {
    recursion::RecursionProver prover(program, "poseidon2");
    prover.add_input_digest(root, recursion::DigestForm::kWords);
    std::vector<Fp> words;
    EXPECT_TRUE(append_claim_as_program_input(MaybePruned<ReceiptClaim>::from_value(claim), words).ok());
    if (work)
      for (uint32_t h : work_halfwords(*work)) words.push_back(Fp(h));
    std::vector<uint32_t> raw;
    for (Fp w : words) raw.push_back(w.raw());
    prover.add_words(raw);
    auto out = prover.run();
    if (!out.ok()) fatal(out.error().to_string());
    return std::move(*out);
  }
};

// A split run S0 -> S1, then a run S1 -> S2 that halts with a journal and assumes A's claim
// (under the zero root: the root of the receipt that assumes it).
inline ReceiptClaim claim_a() { return split_claim(state_value(0x1000, 1), 2); }
inline ReceiptClaim claim_b() {
  ReceiptClaim c = split_claim(state_value(0x2000, 2), 3);
  c.exit_code = ExitCode::halted(0);
  c.output =
      present_output(output_with({7, 8, 9}, {MaybePruned<Assumption>::from_value(Assumption{digest_of(claim_a()), {}})}));
  return c;
}

inline const InjectorEnv& injector_env() {
  static const InjectorEnv e;
  return e;
}

}  // namespace ornix::testing
