// The segment claim decoder over chosen globals, and the segment seal check's refusals before
// and at the transcript head. The check of real seals is in the proving tests.
#include <gtest/gtest.h>

#include <vector>

#include "core/fp.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/receipt/segment_claim.h"
#include "zkvm/receipt/segment_seal_check.h"

namespace ornix {
namespace {

using Code = VerificationError::Code;

// A seal of the header words only: version 2, 90 globals (as field words) and po2 16.
struct SealBuilder {
  // Every header word starts as the raw form of field zero, so any global left unset decodes as
  // zero. Word 0 holds the version, word 1 + g holds global g (see set), and word 91 holds the
  // po2.
  std::vector<uint32_t> words = std::vector<uint32_t>(segment_seal::kHeaderWords, Fp(0).raw());
  SealBuilder() {
    words[0] = 2;
    words[91] = 16;
  }
  // Global g sits one word after the version word. Values are stored in Fp's raw form, the form
  // the decoder reads. Returning *this lets calls chain, as in digest and full_seal.
  SealBuilder& set(size_t global, uint32_t value) {
    words[1 + global] = Fp(value).raw();
    return *this;
  }
  // Digest word k of the 16 globals from `first` is k * 0x10001 + 0x0102 (halves below 2^16).
  SealBuilder& digest(size_t first, uint32_t salt) {
    for (size_t k = 0; k < 8; ++k) {
      // Each 32-bit word is split across two globals, low half first. For salt 1 and k 0 the word
      // is 0x01000193, written as global 0x0193 and then 0x0100. For k 1 it is 0x01010194.
      const uint32_t w = salt * 0x01000193u + uint32_t(k) * 0x00010001u;
      set(first + 2 * k, w & 0xFFFF).set(first + 2 * k + 1, w >> 16);
    }
    return *this;
  }
  // These are the same words digest writes, packed back into 32-bit form: what the decoder should
  // rebuild from each pair of 16-bit halves.
  static Digest expected(uint32_t salt) {
    Digest d;
    for (size_t k = 0; k < 8; ++k) d.words[k] = salt * 0x01000193u + uint32_t(k) * 0x00010001u;
    return d;
  }
};

SealBuilder full_seal() {
  SealBuilder b;
  // Salts 1 to 4 fill globals 0–15, 17–32, 54–69 and 70–85. Globals 16 and 86 onward stay zero
  // until a case sets them. The next test reads these as input (salt 1), output (2), pre root (3)
  // and post root (4).
  b.digest(0, 1).digest(17, 2).digest(54, 3).digest(70, 4);
  return b;
}

TEST(SegmentClaim, DecodesByTerminationAndHaltType) {
  struct Case {
    const char* name;
    uint32_t is_terminate, user, halt;
    ExitCode exit;
    bool post_zero;    // the post root is the zero digest
    bool output_kept;  // the output is the output digest (else zero)
  };
  // Global 16 is the termination flag: 0 and 5 both give a split, whatever the user code and halt
  // type. With flag 1, halt type 0 gives halted with the user code and zeroes the post root, while
  // halt type 1 gives paused.
  const Case cases[] = {
      {"split", 0, 7, 9, ExitCode::system_split(), false, false},
      {"split-any-flag", 5, 0x20000, 3, ExitCode::system_split(), false, false},
      {"halted", 1, 7, 0, ExitCode::halted(7), true, true},
      {"paused", 1, 0xFFFF, 1, ExitCode::paused(0xFFFF), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SealBuilder b = full_seal();
    b.set(16, c.is_terminate).set(86, c.user).set(87, c.halt);
    Result<ReceiptClaim> claim = verify_segment_seal(b.words);
    ASSERT_TRUE(claim.ok()) << claim.error().to_string();
    EXPECT_EQ(claim->exit_code, c.exit);
    EXPECT_EQ(*claim->pre.value_if(), (SystemState{0, SealBuilder::expected(3)}));
    EXPECT_EQ(*claim->post.value_if(), (SystemState{0, c.post_zero ? Digest::zero() : SealBuilder::expected(4)}));
    EXPECT_EQ(*claim->input.pruned_if(), SealBuilder::expected(1));
    EXPECT_EQ(*claim->output.pruned_if(), c.output_kept ? SealBuilder::expected(2) : Digest::zero());
  }
}

TEST(SegmentClaim, Refusals) {
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, uint32_t>> globals;
    uint32_t version;
    const char* message;
  };
  // Each case changes one thing from full_seal. Global 60 lies inside the pre-root digest (globals
  // 54–69), so a half of 0x10000 there is refused in the same way as an oversized user code or
  // global 89.
  const Case cases[] = {
      {"version-1", {}, 1, "seal version mismatch"},
      {"version-3", {}, 3, "seal version mismatch"},
      {"halt-type-2", {{16, 1}, {87, 2}}, 2, "Illegal halt type: 2"},
      {"a1-high-too-large", {{16, 1}, {89, 0x10000}}, 2, "number too large to fit in target type"},
      {"user-code-too-large", {{16, 1}, {86, 0x10000}}, 2, "number too large to fit in target type"},
      {"digest-half-too-large", {{60, 0x10000}}, 2, "number too large to fit in target type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SealBuilder b = full_seal();
    // The version is written straight into word 0 because set only reaches the globals.
    b.words[0] = c.version;
    for (auto [g, v] : c.globals) b.set(g, v);
    Result<ReceiptClaim> claim = verify_segment_seal(b.words);
    ASSERT_FALSE(claim.ok());
    EXPECT_EQ(claim.error().message(), c.message);
  }
}

// Only the seal and the hash-suite name vary. The claim is a fixed split with pruned zero states,
// so every refusal below comes from the seal check itself.
SegmentReceipt receipt_with(std::vector<uint32_t> seal, std::string hashfn = "poseidon2") {
  return SegmentReceipt{std::move(seal), 0, std::move(hashfn), Digest::zero(),
                        ReceiptClaim{MaybePruned<SystemState>::from_digest(Digest::zero()),
                                     MaybePruned<SystemState>::from_digest(Digest::zero()), ExitCode::system_split(),
                                     absent_input(), absent_output()}};
}

TEST(SegmentSealCheck, RefusesBeforeAnyProofCheckInTheOrderOfItsChecks) {
  const SegmentReceiptVerifierParameters good{{}, kProofSystemInfo, kRv32imCircuitInfo};
  const SegmentReceiptVerifierParameters other_system{{}, ProtocolInfo("OTHER_STARK:v1__"), kRv32imCircuitInfo};
  const SegmentReceiptVerifierParameters other_circuit{{}, kProofSystemInfo, ProtocolInfo("RV32IM:v1_______")};
  std::vector<uint32_t> header = full_seal().words;
  std::vector<uint32_t> high_word = header;
  // Word 50 is global 49, set to the field modulus itself, which is not a valid field word.
  high_word[50] = Fp::kP;
  std::vector<uint32_t> po2_25 = header;
  po2_25[91] = 25;
  std::vector<uint32_t> po2_p = header;
  po2_p[91] = Fp::kP;
  // This header is one word shorter than kHeaderWords.
  std::vector<uint32_t> short_header(header.begin(), header.end() - 1);
  struct Case {
    const char* name;
    const SegmentReceiptVerifierParameters* params;
    SegmentReceipt receipt;
    Code code;
  };
  // The cases pin the order of the checks. Missing parameters win even over an empty seal. The
  // proof system is checked before the circuit, and the circuit before the hash suite, since both
  // of those cases carry a sha-256 receipt. Only after all three is the seal's format checked.
  const Case cases[] = {
      {"no-parameters-even-with-empty-seal", nullptr, receipt_with({}), Code::VerifierParametersNotFound},
      {"other-proof-system", &other_system, receipt_with(header, "sha-256"), Code::ProofSystemInfoDiffers},
      {"other-circuit-before-suite", &other_circuit, receipt_with(header, "sha-256"), Code::CircuitInfoDiffers},
      {"suite-sha-256", &good, receipt_with(header, "sha-256"), Code::HashSuiteInvalid},
      {"empty-seal", &good, receipt_with({}), Code::InvalidReceiptFormat},
      {"version-1", &good, receipt_with({1, 2, 3}), Code::InvalidReceiptFormat},
      {"short-header", &good, receipt_with(short_header), Code::InvalidReceiptFormat},
      {"global-at-p", &good, receipt_with(high_word), Code::InvalidReceiptFormat},
      {"po2-25", &good, receipt_with(po2_25), Code::InvalidReceiptFormat},
      {"po2-at-p", &good, receipt_with(po2_p), Code::InvalidReceiptFormat},
      // The header passes; no code-group top layer follows it.
      {"header-only", &good, receipt_with(header), Code::InvalidReceiptFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VerifyStatus s = verify_segment_integrity(c.receipt, c.params);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().code(), c.code) << s.error().message();
  }
  // A circuit mismatch reports both tags, with the context's own as the received one.
  VerifyStatus tags = verify_segment_integrity(receipt_with(header), &other_circuit);
  EXPECT_EQ(tags.error().expected_info(), kRv32imCircuitInfo);
  EXPECT_EQ(tags.error().received_info(), other_circuit.circuit_info);
}

}  // namespace
}  // namespace ornix
