/*
 * Checks each claim digest against a byte-level SHA-256 reference that the test builds itself, so
 * a change in tag, down order, data encoding or count encoding shows up as a mismatch. The
 * reference first checks tagged_struct directly. It then checks every claim type: a system state,
 * an assumption, an assumption list folded from its last entry, an output, and a whole receipt
 * claim. Further tests fix the exit code's word pair in both directions, the control root and
 * order independence of union_assumption, and the exact error and debug texts.
 */
#include "zkvm/claim/claim_digest.h"

#include <gtest/gtest.h>

#include "zkp/core/hash/sha256.h"
#include "zkp/core/hash/tagged_struct.h"
#include "zkvm/claim/known_ids.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using testing::digest_of_byte;

// The tagged digest built byte by byte: SHA-256(tag), the downs, the data words little-endian,
// the number of downs as 16 bits little-endian.
Digest reference_tagged(std::string_view tag, std::vector<Digest> downs, std::vector<uint32_t> data) {
  // Bytes are laid out as the tag's SHA-256, each down's bytes in order, four bytes per data word,
  // then two count bytes. With two downs and two data words, the data adds 8 bytes and the count
  // adds 2.
  std::vector<uint8_t> bytes;
  auto tag_digest = sha256_hash_bytes({reinterpret_cast<const uint8_t*>(tag.data()), tag.size()}).bytes();
  bytes.insert(bytes.end(), tag_digest.begin(), tag_digest.end());
  for (const Digest& d : downs) {
    auto b = d.bytes();
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  for (uint32_t w : data)
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (8 * i)));
  // Only the low 16 bits of the count are kept. Two downs give the bytes 02 00.
  bytes.push_back(uint8_t(downs.size()));
  bytes.push_back(uint8_t(downs.size() >> 8));
  return sha256_hash_bytes(bytes);
}

TEST(ClaimDigest, TaggedStructHashesTagDigestAndDownCount) {
  // With no downs and no data, only the tag's digest and the count bytes 00 00 are hashed.
  EXPECT_EQ(tagged_struct("ornix.Output", {}, {}), reference_tagged("ornix.Output", {}, {}));
  const Digest downs[] = {digest_of_byte(1), digest_of_byte(2)};
  const uint32_t data[] = {7, 0xDEADBEEF};
  // tagged_struct is passed arrays and the reference is passed vectors, in the same order, so only
  // the hashing is compared.
  EXPECT_EQ(tagged_struct("t", downs, data), reference_tagged("t", {downs[0], downs[1]}, {7, 0xDEADBEEF}));
}

TEST(ClaimDigest, EachClaimTypeUnderItsTag) {
  const SystemState s = testing::state(0x1234, 5);
  // A system state hashes its merkle root as its one down and its first constructor argument,
  // 0x1234, as its one data word.
  EXPECT_EQ(digest_of(s), reference_tagged("ornix.SystemState", {s.merkle_root}, {0x1234}));

  const Assumption a{digest_of_byte(1), digest_of_byte(2)};
  const Assumption b{digest_of_byte(3), digest_of_byte(4)};
  // The claim comes before the control root. Both are downs and there is no data.
  const Digest da = reference_tagged("ornix.Assumption", {a.claim, a.control_root}, {});
  const Digest db = reference_tagged("ornix.Assumption", {b.claim, b.control_root}, {});
  EXPECT_EQ(digest_of(a), da);

  // The fold starts from the zero digest at the last entry; the first entry ends outermost. A
  // pruned entry contributes its stored digest.
  Assumptions list{{MaybePruned<Assumption>::from_value(a), MaybePruned<Assumption>::from_digest(db)}};
  const Digest folded =
      reference_tagged("ornix.Assumptions", {da, reference_tagged("ornix.Assumptions", {db, Digest::zero()}, {})}, {});
  EXPECT_EQ(digest_of(list), folded);
  // An empty list gives the zero digest itself, the same value the fold starts from, not a tagged
  // hash over nothing.
  EXPECT_EQ(digest_of(Assumptions{}), Digest::zero());

  const std::vector<uint8_t> journal = {1, 2, 3};
  Output output{MaybePruned<std::vector<uint8_t>>::from_value(journal), MaybePruned<Assumptions>::from_value(list)};
  // The journal enters through its plain SHA-256, not a tagged digest. The assumptions enter
  // through the folded list digest.
  const Digest dout = reference_tagged("ornix.Output", {sha256_hash_bytes(journal), folded}, {});
  EXPECT_EQ(digest_of(output), dout);

  // Downs in the order input, pre, post, output; data the exit code's word pair.
  const Digest input = digest_of_byte(9);
  // Pre is a full value while post and input are pruned, so the expected digest uses digest_of(s)
  // for pre and the stored digests for the others.
  ReceiptClaim claim{MaybePruned<SystemState>::from_value(s), MaybePruned<SystemState>::from_digest(digest_of_byte(8)),
                     ExitCode::paused(3), MaybePruned<std::optional<ClaimInput>>::from_digest(input),
                     present_output(output)};
  // paused(3) gives the data words {1, 3}: system word 1 for paused, then the user code 3.
  EXPECT_EQ(digest_of(claim),
            reference_tagged("ornix.ReceiptClaim", {input, digest_of(s), digest_of_byte(8), dout}, {1, 3}));
}

TEST(ClaimDigest, AbsentAndEmptyPartsDigestToZero) {
  // Absent input and output digest to zero, so replacing them with parts pruned to the zero digest
  // must leave the claim digest unchanged.
  ReceiptClaim absent{testing::state_value(1, 1), testing::state_value(2, 2), ExitCode::halted(0), absent_input(),
                      absent_output()};
  ReceiptClaim pruned_zero = absent;
  pruned_zero.output = MaybePruned<std::optional<Output>>::from_digest(Digest::zero());
  pruned_zero.input = MaybePruned<std::optional<ClaimInput>>::from_digest(Digest::zero());
  EXPECT_EQ(digest_of(absent), digest_of(pruned_zero));

  Output empty_list = testing::output_with({4, 5});
  Output pruned_list = empty_list;
  pruned_list.assumptions = MaybePruned<Assumptions>::from_digest(Digest::zero());
  EXPECT_EQ(digest_of(empty_list), digest_of(pruned_list));
  // Because an empty list digests to zero, an output with an empty list matches the digest built
  // from the journal alone.
  EXPECT_EQ(digest_of(empty_list), output_digest_without_assumptions(std::vector<uint8_t>{4, 5}));
}

TEST(ExitCodeWords, PairsAndTheirReading) {
  struct Case {
    ExitCode code;
    uint32_t system, user;
  };
  // The system word is 0 for halted, 1 for paused and 2 for both system_split and session_limit.
  // Only the user word, 0 or 2, tells those last two apart when writing.
  const std::vector<Case> cases = {
      {ExitCode::halted(7), 0, 7},
      {ExitCode::paused(0xFFFFFFFF), 1, 0xFFFFFFFF},
      {ExitCode::system_split(), 2, 0},
      {ExitCode::session_limit(), 2, 2},
  };
  // debug_string is streamed so that a failure names the case that failed.
  for (const Case& c : cases) EXPECT_EQ(c.code.to_words(), std::make_pair(c.system, c.user)) << c.code.debug_string();

  EXPECT_EQ(*ExitCode::from_words(0, 7), ExitCode::halted(7));
  EXPECT_EQ(*ExitCode::from_words(1, 4), ExitCode::paused(4));
  // SessionLimit is written (2, 2) and reads back as SystemSplit, as does any (2, u).
  EXPECT_EQ(*ExitCode::from_words(2, 2), ExitCode::system_split());
  // When the system word is 2, the user word is not checked when reading.
  EXPECT_EQ(*ExitCode::from_words(2, 7), ExitCode::system_split());
  // System word 3 has no kind. The error keeps both words, and the next lines fix its text.
  auto bad = ExitCode::from_words(3, 0);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), (InvalidExitCodeError{3, 0}));
  EXPECT_EQ(bad.error().debug_string(), "InvalidExitCodeError(3, 0)");
  EXPECT_EQ(bad.error().message(), "invalid exit code pair (3, 0)");
  EXPECT_EQ(ExitCode::halted(0).debug_string(), "Halted(0)");
  EXPECT_EQ(ExitCode::session_limit().debug_string(), "SessionLimit");
}

TEST(ClaimDigest, UnionIsUnderTheBuiltInControlRootInEitherOrder) {
  // Both assumptions are built with default control roots. The union replaces them with the
  // built-in recursion root.
  const Assumption a{digest_of_byte(1), {}}, b{digest_of_byte(2), {}};
  auto u = union_assumption(a, b);
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->control_root, *kBuiltinRecursionControlRoot);
  // Swapping the arguments gives the same claim, so the union does not depend on argument order.
  EXPECT_EQ(union_assumption(b, a)->claim, u->claim);
}

TEST(ClaimErrors, Texts) {
  const Digest a = digest_of_byte(0xA0);
  const Digest b = digest_of_byte(0xB0);
  // The texts embed the digest's to_hex form, so any change there also changes these messages.
  EXPECT_EQ(PrunedValueError{a}.message(), "value is pruned: " + a.to_hex());
  EXPECT_EQ(PrunedValueError{a}.debug_string(), "PrunedValueError(Digest(" + a.to_hex() + "))");
  // The merge error names left before right, in the order the pair was constructed.
  EXPECT_EQ(MergeInequalityError({a, b}).message(),
            "cannot merge values; left and right are not digest equal: left " + a.to_hex() + ", right " + b.to_hex());
  EXPECT_EQ(MergeInequalityError({a, b}).debug_string(),
            "MergeInequalityError(Digest(" + a.to_hex() + "), Digest(" + b.to_hex() + "))");
  EXPECT_EQ((Assumption{a, b}).debug_string(),
            "Assumption { claim: Digest(" + a.to_hex() + "), control_root: Digest(" + b.to_hex() + ") }");
}

}  // namespace
}  // namespace ornix
