// Groth16 receipts, alone and as assumptions of a composite receipt, verified through a
// context that carries the test circuit's key.
#include <gtest/gtest.h>

#include "groth16/src/verifier/builtin_key.h"
#include "groth16/tests/fixture_files.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix::groth16 {
namespace {

using Code = VerificationError::Code;

// Code(255) stands for success, so passing and failing cases fit in one column of the table.
Code code_of(const VerifyStatus& s) { return s.ok() ? Code(255) : s.error().code(); }

// Segment seals pass; the Groth16 check under test is the real one.
class AcceptingSeals : public SealVerifier {
 public:
  VerifyStatus verify_segment(const SegmentReceipt&, const VerifierContext&) const override { return {}; }
  VerifyStatus verify_succinct(const SuccinctSealRef&, const VerifierContext&) const override { return {}; }
};

// Builds one context with the test key's parameters and the accepting seal verifier. params_digest
// comes from those same parameters, so receipts made by receipt() pass the parameter comparison.
struct Fixture {
  testing::DigestInputs d = testing::digest_inputs();
  Bytes seal = testing::seal_of_proof("digest-proof.json");
  VerifierContext ctx;
  Digest params_digest;
  Fixture() {
    ctx.segment_verifier_parameters = SegmentReceiptVerifierParameters{{}, kProofSystemInfo, kRv32imCircuitInfo};
    ctx.groth16_verifier_parameters = receipt_verifier_parameters(testing::fixture_key(), d.control_root, d.control_id);
    ctx.seal_verifier = std::make_shared<AcceptingSeals>();
    params_digest = digest_of(*ctx.groth16_verifier_parameters);
  }
  Groth16Receipt<Unknown> receipt(Bytes s) const {
    return {std::move(s), MaybePruned<Unknown>::from_digest(d.claim), params_digest};
  }
};

TEST(Groth16Receipt, VerifiesAloneThroughTheContextKey) {
  Fixture f;
  Bytes flipped = f.seal;
  // Byte 100 lies in b, which spans bytes 64 to 191 after a's 64. The changed value no longer
  // decodes, so the format error comes before any pairing.
  flipped[100] ^= 1;
  // Moves a's 64 bytes into c's place (bytes 192 to 255) and c's into a's. Both still decode as
  // points, so only the pairing check rejects the seal.
  Bytes a_for_c = f.seal;
  std::copy(f.seal.begin(), f.seal.begin() + 64, a_for_c.begin() + 192);
  std::copy(f.seal.begin() + 192, f.seal.end(), a_for_c.begin());
  struct Case {
    const char* name;
    Groth16Receipt<Unknown> receipt;
    Code code;
  };
  // A receipt naming Digest::zero() as its parameters is refused by the parameter comparison with
  // VerifierParametersDiffer, while a wrong claim reaches the pairing check.
  const Case cases[] = {
      {"the proof", f.receipt(f.seal), Code(255)},
      {"a changed coordinate", f.receipt(flipped), Code::InvalidReceiptFormat},
      {"A and C exchanged", f.receipt(a_for_c), Code::ProofInvalid},
      {"256 zero bytes", f.receipt(Bytes(256, 0)), Code::InvalidReceiptFormat},
      {"255 bytes", f.receipt(Bytes(f.seal.begin(), f.seal.end() - 1)), Code::InvalidReceiptFormat},
      {"another claim", {f.seal, MaybePruned<Unknown>::from_digest(f.d.control_root), f.params_digest}, Code::ProofInvalid},
      {"other parameters", {f.seal, MaybePruned<Unknown>::from_digest(f.d.claim), Digest::zero()},
       Code::VerifierParametersDiffer},
  };
  for (const Case& c : cases)
    EXPECT_EQ(code_of(verify_inner_integrity(InnerReceipt<Unknown>{c.receipt}, f.ctx)), c.code) << c.name;

  // Another control root or control id in the context changes its digest first.
  VerifierContext other = f.ctx;
  // The context uses a zero control root, and the receipt gets the matching digest. It passes the
  // parameter check, but the public inputs no longer fit the proof.
  other.groth16_verifier_parameters = receipt_verifier_parameters(testing::fixture_key(), Digest::zero(), f.d.control_id);
  Groth16Receipt<Unknown> for_other = f.receipt(f.seal);
  for_other.verifier_parameters = digest_of(*other.groth16_verifier_parameters);
  EXPECT_EQ(code_of(verify_inner_integrity(InnerReceipt<Unknown>{for_other}, other)), Code::ProofInvalid);
}

TEST(Groth16Receipt, DefaultContextHasNoGroth16Parameters) {
  // No built-in key exists until the circuit setup does; no test key stands in for it.
  EXPECT_FALSE(builtin_verifying_key().has_value());
  // Without a built-in key the default context has no Groth16 parameters, so a Groth16 receipt
  // fails with VerifierParametersNotFound.
  EXPECT_FALSE(default_groth16_verifier_parameters().has_value());
  Fixture f;
  EXPECT_EQ(code_of(verify_inner_integrity(InnerReceipt<Unknown>{f.receipt(f.seal)}, VerifierContext::default_context())),
            Code::VerifierParametersNotFound);
}

TEST(Groth16Receipt, VerifiesAsAnAssumption) {
  Fixture f;
  // Builds a fresh composite on each call: one segment whose output lists an assumption carrying
  // the Groth16 claim's digest and a zero control root, with the given Groth16 receipt as the
  // assumption receipt.
  auto composite_with = [&](Groth16Receipt<Unknown> assumption_receipt) {
    const std::vector<MaybePruned<Assumption>> entries = {
        MaybePruned<Assumption>::from_value(Assumption{f.d.claim, Digest::zero()})};
    ReceiptClaim claim{MaybePruned<SystemState>::from_digest(ornix::testing::digest_of_byte(0x10)),
                       MaybePruned<SystemState>::from_value(SystemState{0, Digest::zero()}), ExitCode::halted(0),
                       absent_input(), present_output(ornix::testing::output_with({1, 2}, entries))};
    CompositeReceipt c;
    c.segments = {ornix::testing::segment(std::move(claim), 0)};
    c.assumption_receipts = {InnerReceipt<Unknown>{std::move(assumption_receipt)}};
    return c;
  };
  EXPECT_EQ(code_of(verify_composite_integrity(composite_with(f.receipt(f.seal)), f.ctx)), Code(255));
  Bytes a_for_c = f.seal;
  std::copy(f.seal.begin(), f.seal.begin() + 64, a_for_c.begin() + 192);
  std::copy(f.seal.begin() + 192, f.seal.end(), a_for_c.begin());
  EXPECT_EQ(code_of(verify_composite_integrity(composite_with(f.receipt(a_for_c)), f.ctx)), Code::ProofInvalid);
  // Seven bytes cannot be a seal, so the assumption fails on format.
  EXPECT_EQ(code_of(verify_composite_integrity(composite_with(f.receipt(Bytes(7, 1))), f.ctx)),
            Code::InvalidReceiptFormat);
}

}  // namespace
}  // namespace ornix::groth16
