// The container road with a stand-in `docker` first on PATH (stand_in_docker/docker), which
// proves with the test circuit through snarkjs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "groth16/src/prove/container_prover.h"
#include "groth16/src/prove/seal_element_kinds.h"
#include "groth16/src/verifier/builtin_key.h"
#include "groth16/tests/fixture_files.h"
#include "zkvm/receipt/receipt_verify.h"

namespace ornix::groth16 {
namespace {

namespace fs = std::filesystem;

// A fresh TMPDIR, PATH with the stand-in first, and no ORNIX_WORK_DIR; restored afterwards.
class ContainerRoad : public ::testing::Test {
 protected:
  // Saves PATH as a plain string but TMPDIR as an optional, so TearDown can unset TMPDIR again if
  // it was unset before. The root comes from temp_directory_path before TMPDIR is overridden.
  // mkdtemp fills in the XXXXXX in place and returns null on failure, which stops the test.
  void SetUp() override {
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    saved_tmp_ = std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
    std::string pattern = (fs::temp_directory_path() / "ornix-groth16-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // The tmp subdirectory becomes TMPDIR, so any temporary directory the prover makes lands where
    // temp_is_empty looks for leftovers.
    fs::create_directory(root_ / "tmp");
    ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    ::setenv("PATH", (std::string(ORNIX_STAND_IN_DOCKER_DIR) + ":" + saved_path_).c_str(), 1);
    ::unsetenv("ORNIX_WORK_DIR");
    ::unsetenv("STAND_IN_DOCKER");
  }
  // Later tests in the same process see this environment, so both variables that SetUp cleared are
  // cleared again.
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    if (saved_tmp_) ::setenv("TMPDIR", saved_tmp_->c_str(), 1); else ::unsetenv("TMPDIR");
    ::unsetenv("ORNIX_WORK_DIR");
    ::unsetenv("STAND_IN_DOCKER");
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // True when the prover removed its temporary directory; the tests check this after failures as
  // well as after success.
  bool temp_is_empty() const { return fs::is_empty(root_ / "tmp"); }

  // A seal of the right length carrying the fixture digests in its first 24 words.
  static Bytes seal_for(const testing::DigestInputs& d) {
    // The three 32-byte digests fill bytes 0 to 95 in the order control_root, claim, control_id,
    // and every later byte stays zero.
    Bytes seal(4 * kSealWords, 0);
    size_t at = 0;
    for (const Digest* x : {&d.control_root, &d.claim, &d.control_id})
      for (uint8_t b : x->bytes()) seal[at++] = b;
    return seal;
  }

  // Collapses a result into "ok" or its error text, so the cases can compare plain strings.
  std::string message_of(const Result<Seal>& r) const { return r.ok() ? "ok" : r.error().to_string(); }

  fs::path root_;
  std::string saved_path_;
  std::optional<std::string> saved_tmp_;
};

TEST_F(ContainerRoad, DockerMissingOrBroken) {
  const Bytes seal = seal_for(testing::digest_inputs());
  ::setenv("PATH", (root_ / "nothing-here").c_str(), 1);
  EXPECT_EQ(message_of(prove_groth16_in_container(seal)), "Please install docker first.");
  EXPECT_TRUE(temp_is_empty());

  ::setenv("PATH", (std::string(ORNIX_STAND_IN_DOCKER_DIR) + ":" + saved_path_).c_str(), 1);
  ::setenv("STAND_IN_DOCKER", "version-fails", 1);
  ::setenv("ORNIX_WORK_DIR", root_.c_str(), 1);
  EXPECT_EQ(message_of(prove_groth16_in_container(seal)), "Please install docker first.");
  EXPECT_TRUE(temp_is_empty());
  EXPECT_FALSE(fs::exists(root_ / "seal.ox"));
}

TEST_F(ContainerRoad, FailuresTable) {
  const Bytes seal = seal_for(testing::digest_inputs());
  fs::create_directory(root_ / "old");
  {
    std::ofstream old(root_ / "old" / "proof.json");
    old << R"({"pi_a": ["1", "2"], "pi_b": [["3", "4"], ["5", "6"]], "pi_c": ["7"]})";
  }
  // Byte 0xff makes this name invalid UTF-8. That case expects the prover to fall back to TMPDIR,
  // and the check after the loop finds nothing written here.
  fs::create_directory(root_ / "bad\xff");
  struct Case {
    const char* name;
    const char* mode;
    std::optional<std::string> work_dir;
    Bytes seal;
    std::string expected_start;
  };
  const Case cases[] = {
      {"container exits with 1", "fails", std::nullopt, seal, "docker returned failure exit code: Some(1)"},
      {"container killed", "killed", std::nullopt, seal, "docker returned failure exit code: None"},
      {"no proof.json", "no-proof", std::nullopt, seal, "cannot read " + (root_ / "tmp").string()},
      {"an earlier proof.json is read", "no-proof", (root_ / "old").string(), seal, "Malformed G1 element field"},
      {"work directory missing", "fails", (root_ / "missing").string(), seal,
       "cannot write " + (root_ / "missing").string() + "/seal.ox: No such file or directory"},
      {"work directory not UTF-8: the temporary one", "no-proof", (root_ / "bad\xff").string(), seal,
       "cannot read " + (root_ / "tmp").string()},
      {"a ':' in the work directory", "fails", (root_ / "a:b").string(), seal, "the work directory path must not contain ':'"},
      {"the empty seal", "fails", std::nullopt, Bytes{}, "the Groth16 prover takes a seal of 55667 words"},
      {"one word short", "fails", std::nullopt, Bytes(seal.begin(), seal.end() - 4),
       "the Groth16 prover takes a seal of 55667 words"},
  };
  // Each case sets both variables, because the environment carries over from the case before.
  for (const Case& c : cases) {
    ::setenv("STAND_IN_DOCKER", c.mode, 1);
    if (c.work_dir) ::setenv("ORNIX_WORK_DIR", c.work_dir->c_str(), 1); else ::unsetenv("ORNIX_WORK_DIR");
    const std::string got = message_of(prove_groth16_in_container(c.seal));
    // The cases use a prefix match because some messages go on past the expected text, such as the
    // temporary path after "cannot read".
    EXPECT_TRUE(got.starts_with(c.expected_start)) << c.name << ": " << got;
    EXPECT_TRUE(temp_is_empty()) << c.name;
  }
  EXPECT_TRUE(fs::is_empty(root_ / "bad\xff"));
  // The prover does not create a missing work directory.
  EXPECT_FALSE(fs::exists(root_ / "missing"));
}

TEST_F(ContainerRoad, ProvesAReceiptThatVerifies) {
  // Seal to JSON, container, proof JSON, seal, and the pairing check against the test key
  // through a context that carries it.
  const testing::DigestInputs d = testing::digest_inputs();
  // With a work directory set, seal.ox, input.json and proof.json stay there after the run.
  fs::create_directory(root_ / "work");
  ::setenv("ORNIX_WORK_DIR", (root_ / "work").c_str(), 1);
  auto seal = prove_groth16_in_container(seal_for(d));
  ASSERT_TRUE(seal.ok()) << seal.error().to_string() << " (needs node and snarkjs 0.7.6 on PATH)";
  for (const char* f : {"seal.ox", "input.json", "proof.json"}) EXPECT_TRUE(fs::exists(root_ / "work" / f)) << f;
  // seal.ox stores four bytes per seal word: 4 * 55667 = 222668 bytes.
  EXPECT_EQ(fs::file_size(root_ / "work" / "seal.ox"), 4 * kSealWords);
  EXPECT_TRUE(temp_is_empty());

  VerifierContext ctx;
  // The parameters join the test key with the fixture's control root and control id. The receipt
  // names their digest, so the parameter comparison passes and the pairing check decides.
  ctx.groth16_verifier_parameters = receipt_verifier_parameters(testing::fixture_key(), d.control_root, d.control_id);
  const Groth16Receipt<Unknown> receipt{seal.value().to_vec(), MaybePruned<Unknown>::from_digest(d.claim),
                                        digest_of(*ctx.groth16_verifier_parameters)};
  EXPECT_EQ(receipt.seal.size(), kSealBytes);
  EXPECT_TRUE(verify_inner_integrity(InnerReceipt<Unknown>{receipt}, ctx).ok());
  Groth16Receipt<Unknown> other_claim = receipt;
  // Putting control_id's digest in place of the claim changes the public inputs, so the same seal
  // has to fail.
  other_claim.claim = MaybePruned<Unknown>::from_digest(d.control_id);
  EXPECT_FALSE(verify_inner_integrity(InnerReceipt<Unknown>{other_claim}, ctx).ok());

  // Without ORNIX_WORK_DIR no work file remains.
  ::unsetenv("ORNIX_WORK_DIR");
  // Without ORNIX_WORK_DIR the run still succeeds and leaves nothing in TMPDIR.
  EXPECT_TRUE(prove_groth16_in_container(seal_for(d)).ok());
  EXPECT_TRUE(temp_is_empty());
}

}  // namespace
}  // namespace ornix::groth16
