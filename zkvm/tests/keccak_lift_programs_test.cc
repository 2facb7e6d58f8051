/*
 * Checks the Keccak lift programs that ship with the code. The committed table of lift ids must
 * equal the one generated at build time. The built-in Keccak control root must be the poseidon2
 * Merkle group root of the table's control ids. Each entry's compressed stream must decode to
 * exactly its word count and re-encode to the same words, with po2 starting at 14 and rising by
 * one per entry. Damaged streams must fail with the decoder's messages.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "circuit-keccak/lift/programs/keccak_lift_programs.h"
#include "circuit-recursion/program/recursion_program.h"
#include "zkp/core/hash/hash_suite.h"
#include "zkvm/host/server/prove/keccak/xz_stream.h"
#include "zkvm/host/server/prove/session_claim.h"
#include "zkvm/receipt/merkle_group.h"

namespace ornix {
namespace {

using circuit::keccak::keccak_lift_stream;
using circuit::keccak::kKeccakLiftPrograms;

// Returns the whole file as a string. A file that cannot be opened gives an empty string.
std::string read_file(const char* path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The committed table is what a fresh generation at build time wrote.
TEST(KeccakLiftPrograms, CommittedTableMatchesAFreshGeneration) {
  const std::string fresh = read_file(ORNIX_KECCAK_LIFT_IDS_FRESH);
  // Without this check, two missing files would compare equal and the test would pass.
  ASSERT_FALSE(fresh.empty());
  EXPECT_EQ(read_file(ORNIX_KECCAK_LIFT_IDS_COMMITTED), fresh);
}

TEST(KeccakLiftPrograms, BuiltinKeccakControlRootIsTheGroupRootOfTheLiftIds) {
  std::vector<Digest> ids;
  for (const auto& e : kKeccakLiftPrograms) ids.push_back(e.control_id);
  auto group = MerkleGroup::create(ids);
  ASSERT_TRUE(group.ok());
  const HashSuite p2 = *hash_suite_by_name("poseidon2");
  ASSERT_TRUE(kBuiltinKeccakControlRoot.has_value());
  EXPECT_EQ(*kBuiltinKeccakControlRoot, group->root(*p2.hashfn)) << group->root(*p2.hashfn).debug_string();
}

// Every stream decodes to a program of its table length that fits a recursion proof.
TEST(KeccakLiftPrograms, StreamsDecodeToTheirPrograms) {
  // The table must start at po2 14 and rise by one per entry, since each stream is fetched by its
  // po2.
  uint32_t po2 = 14;
  for (const auto& e : kKeccakLiftPrograms) {
    ASSERT_EQ(e.po2, po2);
    auto words = decode_xz_words(keccak_lift_stream(po2), e.words);
    ASSERT_TRUE(words.ok()) << po2 << ": " << words.error().to_string();
    const auto program = recursion::RecursionProgram::from_encoded(*words);
    EXPECT_LT(program.rows(), 261120u) << po2;
    // Re-encoding must give back the decoded words, so from_encoded loses nothing.
    EXPECT_EQ(program.encode(), *words) << po2;
    ++po2;
  }
}

TEST(KeccakLiftPrograms, DamagedStreamsFailWithTheirTexts) {
  const auto stream = keccak_lift_stream(14);
  const size_t words = kKeccakLiftPrograms[0].words;
  // Asking for one word more than the stream holds fails with the first message; half the stream
  // fails with the second.
  auto longer = decode_xz_words(stream, words + 1);
  ASSERT_FALSE(longer.ok());
  EXPECT_EQ(longer.error().message(), "failed to fill whole buffer");
  auto cut = decode_xz_words(stream.first(stream.size() / 2), words);
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().message(), "premature eof");
  std::vector<uint8_t> bad(stream.begin(), stream.end());
  // Flips bytes 1000 to 1099, so the stream must be longer than 1100 bytes. Any failure is
  // accepted here.
  for (size_t i = 1000; i < 1100; ++i) bad[i] ^= 0xA5;
  EXPECT_FALSE(decode_xz_words(bad, words).ok());
}

}  // namespace
}  // namespace ornix
