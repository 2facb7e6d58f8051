// Messages to receipt and claim types: each required part missing, each version and digest
// fault gives its own error, and the first fault in conversion order wins.
#include <gtest/gtest.h>

#include <functional>

#include "zkvm/host/protos/claim_convert.h"
#include "zkvm/host/protos/receipt_convert.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using pb::Bytes;

// Each case starts from this message, which converts cleanly, so the only fault is the one the
// case's edit adds. The message has no work receipt and fixed stats.
pb::ProveInfo valid_prove_info(size_t receipt_index) {
  const ProveInfo info{testing::receipts_of_every_kind()[receipt_index], std::nullopt, SessionStats{1, 2, 3, 4, 5}};
  return prove_info_to_pb(info);
}

// The claim message inside the value of a MaybePruned, changed and put back.
void edit_payload(pb::MaybePruned& m, const std::function<void(pb::ReceiptClaim&)>& edit) {
  // std::get throws unless the MaybePruned holds its value member (encoded claim bytes), and the
  // decode result is dereferenced without a check. The claim must therefore be present, unpruned
  // and decodable.
  auto claim = *pb::decode<pb::ReceiptClaim>(std::get<1>(m.kind));
  edit(claim);
  // Re-encoding replaces the held bytes, so the converter sees the edit exactly as a sender would
  // have written it.
  m.kind.emplace<1>(pb::encode(claim));
}
// Element `i` of a repeated field, changed and put back.
template <typename T, typename F>
void edit_element(pb::Repeated<T>& list, size_t i, F edit) {
  // A repeated field is edited through a copy. `i` is not range-checked, so the sample must hold
  // more than `i` elements.
  std::vector<T> elements = list.to_vector();
  edit(elements[i]);
  list = elements;
}
// Both accessors assume the receipt and inner are present and hold the named member, and std::get
// throws otherwise. The cases therefore pair succinct_of with sample 2 and composite_of with
// sample 0.
pb::SuccinctReceipt& succinct_of(pb::ProveInfo& m) { return std::get<2>(m.receipt->inner->kind); }
pb::CompositeReceipt& composite_of(pb::ProveInfo& m) { return std::get<1>(m.receipt->inner->kind); }

// Each row checks one fault against the full error text, so both the kind of error and the field
// path it names are fixed.
TEST(PbConvert, ProveInfoFaultsFromATable) {
  const std::string mal = "Malformed error: ";
  const struct {
    const char* name;
    size_t receipt;  // index into receipts_of_every_kind
    std::function<void(pb::ProveInfo&)> edit;
    std::string expected;
  } cases[] = {
      {"no receipt", 2, [](pb::ProveInfo& m) { m.receipt.reset(); }, mal + "ProveInfo.receipt"},
      {"no receipt version", 2, [](pb::ProveInfo& m) { m.receipt->version.reset(); }, mal + "Receipt.version"},
      {"receipt version 2 before a missing inner", 2,
       [](pb::ProveInfo& m) {
         // The version is made bad and the inner is removed in the same edit. The expected version
         // error shows that the version is checked before inner.
         m.receipt->version->value = 2;
         m.receipt->inner.reset();
       },
       "Incompatible Receipt version: 2"},
      {"no inner", 2, [](pb::ProveInfo& m) { m.receipt->inner.reset(); }, mal + "Receipt.inner"},
      {"inner without member", 2, [](pb::ProveInfo& m) { m.receipt->inner->kind = {}; }, mal + "InnerReceipt.kind"},
      {"no metadata", 2, [](pb::ProveInfo& m) { m.receipt->metadata.reset(); }, mal + "Receipt.metadata"},
      {"metadata without parameters", 2, [](pb::ProveInfo& m) { m.receipt->metadata->verifier_parameters.reset(); },
       mal + "ReceiptMetadata.verifier_parameters"},
      {"succinct version 3", 2, [](pb::ProveInfo& m) { succinct_of(m).version->value = 3; },
       "Incompatible SuccinctReceipt version: 3"},
      {"succinct control id of 7 words", 2, [](pb::ProveInfo& m) { succinct_of(m).control_id->words.pop_back(); },
       "invalid digest"},
      {"succinct without inclusion proof", 2, [](pb::ProveInfo& m) { succinct_of(m).control_inclusion_proof.reset(); },
       mal + "SuccinctReceipt.control_inclusion_proof"},
      {"inclusion proof digest of 9 words", 2,
       [](pb::ProveInfo& m) {
         // Editing index 1 shows that a fault past the first digest of the proof is also found.
         edit_element(succinct_of(m).control_inclusion_proof->digests, 1, [](pb::Digest& d) { d.words.push_back(0); });
       },
       "invalid digest"},
      {"succinct without claim", 2, [](pb::ProveInfo& m) { succinct_of(m).claim.reset(); },
       mal + "SuccinctReceipt.claim"},
      {"claim without member", 2, [](pb::ProveInfo& m) { succinct_of(m).claim->kind = {}; },
       mal + "MaybePruned<T>.kind"},
      {"claim without pre or post", 2,
       [](pb::ProveInfo& m) {
         // Both pre and post are removed, but only pre is reported, so pre is converted first and
         // conversion stops at the first fault.
         edit_payload(*succinct_of(m).claim, [](pb::ReceiptClaim& c) {
           c.pre.reset();
           c.post.reset();
         });
       },
       mal + "ReceiptClaim.pre"},
      {"claim without exit code", 2,
       [](pb::ProveInfo& m) { edit_payload(*succinct_of(m).claim, [](pb::ReceiptClaim& c) { c.exit_code.reset(); }); },
       mal + "ReceiptClaim.exit_code"},
      {"exit code without member", 2,
       [](pb::ProveInfo& m) { edit_payload(*succinct_of(m).claim, [](pb::ReceiptClaim& c) { c.exit_code->kind = {}; }); },
       mal + "ExitCode.kind"},
      {"input given as an empty value", 2,
       [](pb::ProveInfo& m) {
         // An empty value for the input is rejected as a malformed Input rather than decoded.
         edit_payload(*succinct_of(m).claim, [](pb::ReceiptClaim& c) { c.input->kind.emplace<1>(); });
       },
       mal + "Input"},
      {"input value that does not decode", 2,
       [](pb::ProveInfo& m) {
         // A lone zero byte is a protobuf key with field number 0, which the decoder refuses. The
         // decoder's own message is passed through unwrapped.
         edit_payload(*succinct_of(m).claim, [](pb::ReceiptClaim& c) { c.input->kind.emplace<1>(Bytes{0x00}); });
       },
       "failed to decode Protobuf message: invalid tag value: 0"},
      {"pre state without root", 2,
       [](pb::ProveInfo& m) {
         edit_payload(*succinct_of(m).claim, [](pb::ReceiptClaim& c) {
           // The pre state becomes a SystemState whose second field is unset, which gives the
           // missing merkle_root error.
           c.pre->kind.emplace<1>(pb::encode(pb::SystemState{5, std::nullopt}));
         });
       },
       mal + "SystemState.merkle_root"},
      {"output without journal or assumptions", 2,
       [](pb::ProveInfo& m) {
         // An Output with neither part set reports journal, so journal is checked before
         // assumptions.
         edit_payload(*succinct_of(m).claim, [](pb::ReceiptClaim& c) { c.output->kind.emplace<1>(pb::encode(pb::Output{})); });
       },
       mal + "Output.journal"},
      {"second assumption without member", 2,
       [](pb::ProveInfo& m) {
         edit_payload(*succinct_of(m).claim, [](pb::ReceiptClaim& c) {
           // Reaching an assumption takes decoding the Output value, then its Assumptions value,
           // then editing a list element. Each level is re-encoded on the way back out.
           pb::Output out = pb::decode<pb::Output>(std::get<1>(c.output->kind)).value();
           // An ASSERT inside the lambda returns only from the lambda. The claim is then left as
           // it was, and the loop's ASSERT_FALSE reports the case by name.
           ASSERT_TRUE(out.assumptions.has_value());
           auto list = *pb::decode<pb::Assumptions>(std::get<1>(out.assumptions->kind));
           edit_element(list.inner, 1, [](pb::MaybePruned& e) { e.kind = {}; });
           out.assumptions->kind.emplace<1>(pb::encode(list));
           c.output->kind.emplace<1>(pb::encode(out));
         });
       },
       mal + "MaybePruned<T>.kind"},
      {"groth16 without parameters", 4,
       [](pb::ProveInfo& m) { std::get<4>(m.receipt->inner->kind).verifier_parameters.reset(); },
       mal + "Groth16Receipt.verifier_parameters"},
      {"fake without claim", 6, [](pb::ProveInfo& m) { std::get<3>(m.receipt->inner->kind).claim.reset(); },
       mal + "FakeReceipt.claim"},
      {"segment without claim", 0, [](pb::ProveInfo& m) { edit_element(composite_of(m).segments, 1, [](pb::SegmentReceipt& s) { s.claim.reset(); }); },
       mal + "SegmentReceipt.claim"},
      {"composite without parameters", 0, [](pb::ProveInfo& m) { composite_of(m).verifier_parameters.reset(); },
       mal + "CompositeReceipt.verifier_parameters"},
      {"assumption claim given as a value", 0,
       [](pb::ProveInfo& m) {
         // Assumption receipt 1 is succinct (member 2). An assumption claim given as a value, even
         // an empty one, is rejected under the MaybePruned<Unknown> name.
         edit_element(composite_of(m).assumption_receipts, 1,
                      [](pb::InnerReceipt& a) { std::get<2>(a.kind).claim->kind.emplace<1>(); });
       },
       mal + "MaybePruned<Unknown>.value"},
      {"assumption claim without member", 0,
       [](pb::ProveInfo& m) {
         // Assumption receipt 3 is a fake receipt (member 3). With neither claim member set, the
         // error names MaybePruned<Unknown>.kind.
         edit_element(composite_of(m).assumption_receipts, 3, [](pb::InnerReceipt& a) { std::get<3>(a.kind).claim->kind = {}; });
       },
       mal + "MaybePruned<Unknown>.kind"},
      {"composite work receipt", 2,
       [](pb::ProveInfo& m) { m.work_receipt.emplace().kind.emplace<1>(); },
       "ProveInfo.work_receipt: Malformed error: cannot deserialize GenericReceipt from pb::InnerReceipt with "
       "composite kind"},
      {"no stats", 2, [](pb::ProveInfo& m) { m.stats.reset(); }, mal + "ProveInfo.stats"},
  };
  // Each case converts a fresh copy of its sample, so edits never carry over between rows.
  for (const auto& c : cases) {
    pb::ProveInfo m = valid_prove_info(c.receipt);
    c.edit(m);
    auto r = prove_info_from_pb(std::move(m));
    // The ASSERT ends the test at the first row that converts, before its error is read.
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().to_string(), c.expected) << c.name;
  }
}

// Faults found inside the claim or the work carry a field-path prefix, while a missing top-level
// field is reported without one.
TEST(PbConvert, WorkClaimFaultsCarryTheirContext) {
  // The claim is pruned to a digest and the work is a default value, so only the edited part can
  // fail.
  const WorkClaim work{MaybePruned<ReceiptClaim>::from_digest(testing::digest_of_byte(1)),
                       MaybePruned<Work>::from_value(Work{})};
  const auto base = maybe_pruned_to_pb(MaybePruned<WorkClaim>::from_value(work));
  const struct {
    const char* name;
    std::function<void(pb::WorkClaim&)> edit;
    std::string expected;
  } cases[] = {
      {"no claim", [](pb::WorkClaim& w) { w.claim.reset(); }, "Malformed error: WorkClaim.claim"},
      {"claim without member", [](pb::WorkClaim& w) { w.claim->kind = {}; },
       "WorkClaim.claim: Malformed error: MaybePruned<T>.kind"},
      {"no work", [](pb::WorkClaim& w) { w.work.reset(); }, "Malformed error: WorkClaim.work"},
      {"nonce of 31 bytes",
       [](pb::WorkClaim& w) { w.work->kind.emplace<1>(pb::encode(pb::Work{Bytes(31), Bytes(32), 0})); },
       "WorkClaim.work: Work.nonce_min: could not convert slice to array"},
      {"high nonce of 33 bytes",
       [](pb::WorkClaim& w) { w.work->kind.emplace<1>(pb::encode(pb::Work{Bytes(32), Bytes(33), 0})); },
       "WorkClaim.work: Work.nonce_max: could not convert slice to array"},
  };
  for (const auto& c : cases) {
    // Each case decodes a fresh WorkClaim from the same encoded base, so edits do not accumulate.
    auto w = *pb::decode<pb::WorkClaim>(std::get<1>(base.kind));
    c.edit(w);
    pb::MaybePruned m;
    // The edited claim is wrapped as the value member of a MaybePruned, the form the converter
    // reads.
    m.kind.emplace<1>(pb::encode(w));
    auto r = maybe_pruned_work_claim_from_pb(std::move(m));
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().to_string(), c.expected) << c.name;
  }
}

TEST(PbConvert, SealsAndVersionsAreReadLeniently) {
  pb::ProveInfo m = valid_prove_info(2);
  // A 10-byte seal still converts, and the converted seal has 2 elements rather than 10.
  succinct_of(m).seal = Bytes(10, 1);
  // Version 0 is accepted here, while the table shows that version 3 is rejected.
  succinct_of(m).version->value = 0;
  auto r = prove_info_from_pb(std::move(m));
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(r->receipt.inner.succinct_if()->seal.size(), 2u);

  pb::ProveInfo c = valid_prove_info(0);
  // A segment without a version still converts, though a Receipt without one does not.
  edit_element(composite_of(c).segments, 0, [](pb::SegmentReceipt& s) { s.version.reset(); });
  EXPECT_TRUE(prove_info_from_pb(std::move(c)).ok());
}

}  // namespace
}  // namespace ornix
