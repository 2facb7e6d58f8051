// The remote prove flow against the fake service: uploads, session, polling, download and the
// checks of the downloaded receipt, the Groth16 conversion, compression, and the failure texts.
// The fake "proves" by serving a dev-mode receipt made here beforehand, so contexts that
// accept it have dev mode on.
#include <gtest/gtest.h>

#include <string>

#include "binfmt/program_binary.h"
#include "groth16/src/prove/container_prover.h"
#include "groth16/src/prove/seal_element_kinds.h"
#include "groth16/src/verifier/builtin_key.h"
#include "groth16/tests/fixture_files.h"
#include "zkp/core/hash/sha256.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/codec/receipt_bytes.h"
#include "zkvm/host/client/prove/vantor/vantor_prover.h"
#include "zkvm/host/client/tests/fake_service.h"
#include "zkvm/host/client/tests/scoped_env.h"
#include "zkvm/host/server/exec/builtin_guest.h"
#include "zkvm/receipt/receipt_verify.h"

namespace ornix {
namespace {

using vantor_fake::EnvSetting;
using vantor_fake::FakeService;
using vantor_fake::ScopedEnv;

// The API key put into VANTOR_API_KEY; its leading word lets the Failures test search every error
// text for "SECRET" and so check that the key never shows up in a message, even when the service
// echoes it back.
constexpr const char* kKey = "SECRET-api-key-0042";

// Byte-for-byte conversions, since the fake service stores and serves bodies as strings while
// receipts and inputs are byte vectors.
std::string text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The image id of the built-in guest, decoded from its binary; the prover uploads the image under
// this id, and the expected claim binds it.
Digest builtin_id() {
  auto program = ProgramBinary::decode(builtin_guest_program());
  EXPECT_TRUE(program.ok());
  auto id = program->compute_image_id();
  EXPECT_TRUE(id.ok());
  return *id;
}

// A dev-mode receipt whose claim is expected_claim(image_id, journal), so it verifies only in a
// context with dev mode on and only for that image and journal.
Receipt fake_receipt(const Digest& image_id, std::vector<uint8_t> journal) {
  Receipt r;
  r.inner.kind = FakeReceipt<ReceiptClaim>{MaybePruned<ReceiptClaim>::from_value(expected_claim(image_id, journal))};
  // The claim is built from journal on the line above before the vector is moved here; swapping
  // the two lines would build the claim from a moved-from vector.
  r.journal.bytes = std::move(journal);
  r.metadata.verifier_parameters = Digest::zero();
  return r;
}

// A succinct assumption whose seal {tag, 2, 3} and claim digest (SHA-256 of the single byte tag)
// differ per tag, so two uploads can be told apart after they are decoded again.
InnerReceipt<Unknown> succinct_assumption(uint32_t tag) {
  return InnerReceipt<Unknown>{SuccinctReceipt<Unknown>{
      {tag, 2, 3}, Digest::zero(), MaybePruned<Unknown>::from_digest(sha256_hash_bytes(std::vector<uint8_t>{uint8_t(tag)})),
      "poseidon2", Digest::zero(), MerkleProof{}}};
}

// A session status that succeeds at once; its stats 2, 300 and 250 come back as SessionStats{2,
// 300, 250, 0, 0}, and its receipt_url leads to the fake's /download/receipt, as the request lines
// the tests expect show.
const char kDone[] =
    R"({"status":"SUCCEEDED","receipt_url":"{base}/download/receipt","stats":{"segments":2,"total_cycles":300,"cycles":250}})";

// The claim a fake receipt of fake_receipt() carries.
const ReceiptClaim& expected_claim_of(const Receipt& fake) {
  // Dereferences the claim as a value, which holds for receipts from fake_receipt, since they are
  // built with from_value and not from a digest.
  return *std::get<FakeReceipt<ReceiptClaim>>(fake.inner.kind).claim.value_if();
}

// Each test starts from one input, the journal and image id it implies, a fake receipt of them,
// and a fresh fake service; prove() then runs the prover against that service with the environment
// it needs.
class VantorProve : public ::testing::Test {
 protected:
  // Dev mode is on in both the verifier context and the prover options, because the receipt the
  // fake serves is a fake one and would fail verification otherwise.
  void SetUp() override {
    input_ = bytes_of("hello, remote prover");
    const Digest digest = sha256_hash_bytes(input_);
    const auto d = digest.bytes();
    // The journal is the 32 bytes of the input's SHA-256 digest; the fake receipt's claim commits
    // to exactly these bytes.
    journal_.assign(d.begin(), d.end());
    image_id_ = builtin_id();
    receipt_ = fake_receipt(image_id_, journal_);
    // Must come after receipt_ is set, because the fake serves the serialized receipt_ as its
    // download.
    reset_service();
    ctx_ = VerifierContext::default_context();
    ctx_.dev_mode = true;
    opts_ = ProverOpts::default_opts();
    opts_.dev_mode = true;
  }

  // A fresh fake serving the fixture's receipt for a session that succeeds at once.
  void reset_service() {
    // Replacing the whole service clears its recorded requests, uploads and scripted replies, so
    // each case of a table starts from nothing.
    service_ = std::make_unique<FakeService>();
    service_->set_download("receipt", text(serialize_receipt(receipt_)));
    service_->script_session_statuses({kDone});
  }

  // The built-in executor environment with this fixture's input; assumptions default to none, so
  // the session request names an empty list.
  ExecutorEnv env(std::vector<AssumptionReceipt> assumptions = {}) {
    ExecutorEnv e = default_executor_env();
    e.input = SharedBytes(input_);
    *e.assumptions.borrow_mut() = std::move(assumptions);
    return e;
  }

  // The defaults point the prover at the fake and set a poll interval of 0, so polling does not
  // wait between status requests; `more` is appended after them, and the failure cases rely on
  // such a later entry taking effect, e.g. unsetting VANTOR_API_URL or giving a poll interval of
  // "1s".
  std::vector<EnvSetting> settings(std::vector<EnvSetting> more = {}) {
    std::vector<EnvSetting> s = {{"VANTOR_API_URL", service_->base()},
                                 {"VANTOR_API_KEY", kKey},
                                 {"VANTOR_TIMEOUT_MS", "5000"},
                                 {"VANTOR_POLL_INTERVAL_MS", "0"}};
    s.insert(s.end(), more.begin(), more.end());
    return s;
  }

  // The environment holds only for the duration of the call: ScopedEnv is a local, so the
  // variables are set while prove_with_ctx runs and go with it on return.
  Result<ProveInfo> prove(ExecutorEnv e, std::vector<EnvSetting> more = {},
                          std::span<const uint8_t> program = builtin_guest_program()) {
    ScopedEnv scoped(settings(std::move(more)));
    return prover_.prove_with_ctx(std::move(e), ctx_, program, opts_);
  }

  // How many recorded requests equal `line` exactly, as "METHOD /path"; used to check that a step
  // ran once or not at all.
  size_t count(const std::string& line) const {
    size_t n = 0;
    for (const auto& l : service_->request_lines()) n += l == line;
    return n;
  }

  // Held by pointer so reset_service can swap in a new service between the cases of one test.
  std::unique_ptr<FakeService> service_;
  VantorProver prover_{"vantor"};
  std::vector<uint8_t> input_, journal_;
  Digest image_id_;
  Receipt receipt_;
  VerifierContext ctx_;
  ProverOpts opts_;
};

// Three scripted statuses mean three status requests before the download; the two assumptions are
// uploaded in order, and the session limit reaches the session request as exec_cycle_limit.
TEST_F(VantorProve, HappyPathWithAssumptions) {
  service_->script_session_statuses({R"({"status":"RUNNING"})", R"({"status":"RUNNING","state":"proving"})", kDone});
  ExecutorEnv e = env({{succinct_assumption(7)}, {succinct_assumption(9)}});
  e.session_limit = 123456;
  // Arguments are not part of what is sent, as the session body below shows: it names only image,
  // input, assumptions and limits.
  e.args = {"ignored"};
  auto info = prove(std::move(e));
  ASSERT_TRUE(info.ok()) << info.error().to_string();
  EXPECT_EQ(info->receipt, receipt_);
  // Only a conversion produces a second receipt, and the default options ask for none.
  EXPECT_FALSE(info->work_receipt.has_value());
  EXPECT_EQ(info->stats, (SessionStats{2, 300, 250, 0, 0}));

  const std::string hex = image_id_.to_hex();
  // The fake hands out names from one counter, so the input becomes input-1 and the two
  // assumptions receipt-2 and receipt-3, in upload order; the image is looked up by its hex id
  // before it is put.
  const std::vector<std::string> want = {
      "GET /images/upload/" + hex, "PUT /put/image-" + hex, "GET /inputs/upload", "PUT /put/input-1",
      "GET /receipts/upload",      "PUT /put/receipt-2",    "GET /receipts/upload", "PUT /put/receipt-3",
      "POST /sessions/create",     "GET /sessions/status/session-1", "GET /sessions/status/session-1",
      "GET /sessions/status/session-1", "GET /download/receipt"};
  EXPECT_EQ(service_->request_lines(), want);

  const auto uploads = service_->uploads();
  const auto program = builtin_guest_program();
  EXPECT_EQ(uploads.at("image-" + hex), std::string(program.begin(), program.end()));
  EXPECT_EQ(uploads.at("input-1"), text(input_));
  // Each stored assumption must decode back to the receipt it came from, which checks the
  // serialization sent and the order of the uploads (tag 7 first, then 9).
  for (auto [name, tag] : {std::pair{"receipt-2", 7u}, std::pair{"receipt-3", 9u}}) {
    const std::vector<uint8_t> stored = bytes_of(uploads.at(name));
    ByteReader reader(stored);
    auto decoded = deserialize_inner_assumption_receipt(reader);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, succinct_assumption(tag));
  }
  const auto requests = service_->requests();
  // Index 8 is POST /sessions/create in the list above; the body names the uploads by the fake's
  // names, and 123456 is the session limit set above.
  EXPECT_EQ(requests[8].body, R"({"img":")" + hex +
                                  R"(","input":"input-1","assumptions":["receipt-2","receipt-3"],"execute_only":false,)"
                                  R"("exec_cycle_limit":123456})");
}

// When the service already holds the image, its PUT is skipped and the flow goes straight to the
// input.
TEST_F(VantorProve, HeldImageIsNotUploadedAgain) {
  service_->hold_image(true);
  auto info = prove(env());
  ASSERT_TRUE(info.ok()) << info.error().to_string();
  EXPECT_EQ(count("PUT /put/image-" + image_id_.to_hex()), 0u);
  EXPECT_EQ(service_->uploads().at("input-1"), text(input_));
  // Without the image PUT, the session request moves to index 3: image lookup, input lookup, input
  // PUT, then the create; exec_cycle_limit is null because the default environment sets no session
  // limit.
  EXPECT_EQ(service_->requests().at(3).body,
            R"({"img":")" + image_id_.to_hex() +
                R"(","input":"input-1","assumptions":[],"execute_only":false,"exec_cycle_limit":null})");
}

// Every way the flow fails, with its full text, and how far it got at the service. No text
// holds the API key.
TEST_F(VantorProve, Failures) {
  // A receipt for another image, and one whose claim commits to another journal than the one it
  // carries; both must fail the check of the claim digest.
  Receipt other_image = fake_receipt(sha256_hash_bytes(bytes_of("another program")), journal_);
  Receipt other_journal = fake_receipt(image_id_, std::vector<uint8_t>(32, 0xAB));
  other_journal.journal.bytes = journal_;  // the claim says another journal than the receipt carries
  std::vector<uint8_t> corrupt = serialize_receipt(receipt_);
  // Cut in half, so decoding runs out of bytes.
  corrupt.resize(corrupt.size() / 2);
  // Bytes that do not decode as a program binary; the prover must refuse before it contacts the
  // service.
  const std::vector<uint8_t> not_a_program = bytes_of("OXBF but not really");

  // One failure per entry; fields left empty keep the fixture's behaviour, and route makes the
  // fake answer one path with a canned status and body.
  struct Case {
    const char* name;
    std::vector<std::string> statuses;      // empty: the fixture's
    std::optional<Receipt> served;          // replaces the served receipt
    std::optional<std::vector<uint8_t>> served_bytes;
    std::vector<EnvSetting> env;
    std::vector<AssumptionReceipt> assumptions;
    std::string error;                      // the full text
    // Whether exactly one POST /sessions/create reached the service before the failure.
    bool session_created;
    bool contacted = true;  // whether any request reached the service
    bool dev_mode = true;
    bool bad_program = false;
    std::optional<std::pair<std::string, vantor_fake::CannedReply>> route = std::nullopt;
  };
  // The text of a session that ended in a state other than SUCCEEDED, named by the fake's first
  // session id.
  const std::string fail_prefix = "Vantor prover workflow [session-1] exited: ";
  // Worked number for error-body-cut: a 5000-byte body keeps its first 512 bytes and reports the
  // other 5000 - 512 = 4488 as cut.
  const Case cases[] = {
      {"failed-with-error-msg", {R"({"status":"FAILED","error_msg":"guest panicked"})"}, {}, {}, {}, {},
       fail_prefix + "FAILED err: guest panicked", true},
      {"failed-without-error-msg", {R"({"status":"TIMED_OUT","error_msg":null})"}, {}, {}, {}, {},
       fail_prefix + "TIMED_OUT err: Vantor workflow missing error_msg", true},
      {"unknown-status-after-running", {R"({"status":"RUNNING"})", R"({"status":"succeeded"})"}, {}, {}, {}, {},
       fail_prefix + "succeeded err: Vantor workflow missing error_msg", true},
      {"no-receipt-url", {R"({"status":"SUCCEEDED","stats":{"segments":1,"total_cycles":1,"cycles":1}})"}, {}, {}, {},
       {}, "API error, missing receipt on completed session", true},
      {"no-stats", {R"({"status":"SUCCEEDED","receipt_url":"{base}/download/receipt"})"}, {}, {}, {}, {},
       "Missing stats object on Vantor status res", true},
      {"status-reply-malformed", {R"({"status":"RUNNING",})"}, {}, {}, {}, {}, "HTTP error from libcurl: ", true},
      {"status-server-error", {}, {}, {}, {}, {}, "server error `overloaded`", true, true, true, false,
       std::pair{std::string("GET /sessions/status/"), vantor_fake::CannedReply{503, "overloaded"}}},
      {"input-upload-refused", {}, {}, {}, {}, {}, "server error `quota`", false, true, true, false,
       std::pair{std::string("GET /inputs/upload"), vantor_fake::CannedReply{429, "quota"}}},
      // Texts from the service are shown without terminal controls, without the key it echoed
      // and within a bound; a redirect, which the client does not follow, names its status.
      {"error-body-echoes-key-and-controls", {}, {}, {}, {}, {},
       "server error `bad key [api key]\\u{1b}[2J\\u{7}\\n`", true, true, true, false,
       std::pair{std::string("GET /sessions/status/"),
                 vantor_fake::CannedReply{401, "bad key " + std::string(kKey) + "\x1b[2J\x07\n"}}},
      {"error-body-cut", {}, {}, {}, {}, {}, "server error `" + std::string(512, 'x') + " [4488 more bytes cut]`",
       true, true, true, false,
       std::pair{std::string("GET /sessions/status/"), vantor_fake::CannedReply{500, std::string(5000, 'x')}}},
      {"redirect-names-its-status", {}, {}, {}, {}, {}, "server error `` (HTTP status 302)", false, true, true, false,
       std::pair{std::string("GET /inputs/upload"), vantor_fake::CannedReply{302, ""}}},
      {"error-msg-with-controls-and-key",
       {R"({"status":"FAILED\u001b[0m","error_msg":"\u0007)" + std::string(kKey) + R"("})"}, {}, {}, {}, {},
       fail_prefix + "FAILED\\u{1b}[0m err: \\u{7}[api key]", true},
      {"receipt-for-another-image", {}, other_image, {}, {}, {}, "claim digest does not match the expected digest", true},
      {"receipt-for-another-journal", {}, other_journal, {}, {}, {}, "claim digest does not match the expected digest", true},
      {"corrupted-receipt", {}, {}, corrupt, {}, {}, "io error: unexpected end of file", true},
      {"fake-receipt-without-dev-mode", {}, {}, {}, {}, {}, "verification indicates proof is invalid", true, true,
       false},
      {"poll-interval-not-a-number", {}, {}, {}, {{"VANTOR_POLL_INTERVAL_MS", "1s"}}, {},
       "invalid vantor poll interval: invalid digit found in string", true},
      {"unresolved-assumption", {}, {}, {}, {}, {{succinct_assumption(1)}, {Assumption{}}},
       "only proven assumptions can be uploaded to Vantor.", false},
      {"composite-assumption", {}, {}, {}, {}, {{InnerReceipt<Unknown>{CompositeReceipt{}}}},
       "Vantor only supports succinct assumption receipts. Use `ProverOpts::succinct()` when proving any "
       "assumptions.",
       false},
      {"address-unset", {}, {}, {}, {{"VANTOR_API_URL", std::nullopt}}, {}, "missing VANTOR_API_URL env var", false, false},
      {"key-unset", {}, {}, {}, {{"VANTOR_API_KEY", std::nullopt}}, {}, "missing VANTOR_API_KEY env var", false, false},
      {"key-not-a-header-value", {}, {}, {}, {{"VANTOR_API_KEY", std::string(kKey) + "\r\nx-evil: 1"}}, {},
       "HTTP header failed to construct: failed to parse header value", false, false},
      {"program-not-decodable", {}, {}, {}, {}, {}, "ProgramBinary binary format version mismatch", false, false, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_service();
    // served_bytes, when given, replaces the served receipt with raw bytes on the next line, so a
    // receipt that does not deserialize can be served.
    service_->set_download("receipt", text(serialize_receipt(c.served ? *c.served : receipt_)));
    if (c.served_bytes) service_->set_download("receipt", text(*c.served_bytes));
    service_->script_session_statuses(c.statuses.empty() ? std::vector<std::string>{kDone} : c.statuses);
    if (c.route) service_->override_route(c.route->first, c.route->second);
    // Only the case that asks for it runs without dev mode; the context is put back right after
    // the call, so later cases verify as before.
    ctx_.dev_mode = c.dev_mode;
    auto got = prove(env(c.assumptions), c.env,
                     c.bad_program ? std::span<const uint8_t>(not_a_program) : builtin_guest_program());
    ctx_.dev_mode = true;
    ASSERT_FALSE(got.ok());
    const std::string message = got.error().to_string();
    // A prefix match: some texts go on with detail from a library, such as the libcurl error of a
    // malformed reply.
    EXPECT_EQ(message.substr(0, c.error.size()), c.error) << message;
    EXPECT_EQ(message.find("SECRET"), std::string::npos) << message;
    // Tells apart failures before the session (uploads, settings, assumptions) from those during
    // or after it.
    EXPECT_EQ(count("POST /sessions/create") == 1, c.session_created) << message;
    // Failures found in the local settings or the program must not reach the service at all.
    EXPECT_EQ(!service_->requests().empty(), c.contacted) << message;
  }
}

// A receipt for another image fails the full check but passes when only its integrity is checked,
// so that mode does not compare the image id.
TEST_F(VantorProve, IntegrityOnlyCheckSkipsTheImageId) {
  service_->set_download("receipt",
                        text(serialize_receipt(fake_receipt(sha256_hash_bytes(bytes_of("elsewhere")), journal_))));
  EXPECT_FALSE(prove(env()).ok());
  opts_.verify_integrity_only = true;
  auto info = prove(env());
  ASSERT_TRUE(info.ok()) << info.error().to_string();
}

// A succinct request is met by the session receipt itself, with no conversion request sent.
TEST_F(VantorProve, SuccinctAsksForNoConversion) {
  opts_.receipt_kind = ReceiptKind::Succinct;
  auto info = prove(env());
  ASSERT_TRUE(info.ok()) << info.error().to_string();
  EXPECT_EQ(info->receipt, receipt_);
  EXPECT_EQ(count("POST /snark/create"), 0u);
}

// The conversion runs its whole flow; the Groth16 receipt it downloads is then checked: the
// default context carries no Groth16 key, so a Groth16 receipt fails that check, and a receipt
// that passes it (a fake one, in dev mode) is taken only when it proves the session's claim.
TEST_F(VantorProve, Groth16Conversion) {
  // The Groth16 receipt carries the session's claim and journal, but its seal {1, 2, 3} cannot
  // pass verification.
  opts_.receipt_kind = ReceiptKind::Groth16;
  Receipt groth16;
  groth16.inner.kind = Groth16Receipt<ReceiptClaim>{
      {1, 2, 3}, MaybePruned<ReceiptClaim>::from_value(expected_claim(image_id_, journal_)), Digest::zero()};
  groth16.journal.bytes = journal_;
  const Receipt other_journal = fake_receipt(image_id_, std::vector<uint8_t>(32, 0xAB));
  const Receipt other_image = fake_receipt(sha256_hash_bytes(bytes_of("another program")), journal_);
  const std::string refused = "failed to verify Groth16Receipt returned by Vantor: ";
  // The text expected for a receipt that verifies but proves another claim: both claim digests are
  // given in hex.
  const auto another_claim = [&](const Receipt& served) {
    return refused + "its claim digest " + digest_of(expected_claim_of(served)).to_hex() +
           " is not the session receipt's claim digest " + digest_of(expected_claim(image_id_, journal_)).to_hex();
  };
  // The conversion runs for one status round before it succeeds and names its output for download.
  const std::vector<std::string> converted = {R"({"status":"RUNNING"})",
                                              R"({"status":"SUCCEEDED","output":"{base}/download/groth16"})"};
  struct Case {
    const char* name;
    std::vector<std::string> statuses;
    std::string error;  // a prefix of it; empty: the served receipt is returned
    size_t status_requests;
    bool downloaded;
    const Receipt* served;
  };
  // The session receipt, a dev-mode fake, passes the check and proves the session's claim, so it
  // is returned as the result of the conversion.
  const Case cases[] = {
      {"converted-then-checked", converted, refused, 2, true, &groth16},
      {"converted-for-the-session-claim", converted, "", 2, true, &receipt_},
      {"converted-for-another-journal", converted, another_claim(other_journal), 2, true, &other_journal},
      {"converted-for-another-image", converted, another_claim(other_image), 2, true, &other_image},
      {"conversion-failed", {R"({"status":"FAILED","error_msg":"no prover"})"},
       "Vantor prover workflow [snark-1] exited: FAILED err: no prover", 1, false, &groth16},
      {"conversion-failed-silently", {R"({"status":"ABORTED"})"},
       "Vantor prover workflow [snark-1] exited: ABORTED err: Vantor workflow missing error_msg", 1, false, &groth16},
      {"no-output", {R"({"status":"SUCCEEDED"})"},
       "Vantor prover workflow [snark-1] reported success, but provided no receipt", 1, false, &groth16},
  };
  // Every case sends one conversion request; status_requests and downloaded record how far each
  // case got.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_service();
    service_->set_download("groth16", text(serialize_receipt(*c.served)));
    service_->script_snark_statuses(c.statuses);
    auto got = prove(env());
    if (c.error.empty()) {
      ASSERT_TRUE(got.ok()) << got.error().to_string();
      EXPECT_EQ(got->receipt, *c.served);
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().to_string().substr(0, c.error.size()), c.error) << got.error().to_string();
    }
    EXPECT_EQ(count("POST /snark/create"), 1u);
    EXPECT_EQ(count("GET /snark/status/snark-1"), c.status_requests);
    EXPECT_EQ(count("GET /download/groth16"), c.downloaded ? 1u : 0u);
    // The conversion is asked for by session id only.
    for (const auto& r : service_->requests())
      if (r.path == "/snark/create") {
        EXPECT_EQ(r.body, R"({"session_id":"session-1"})");
      }
  }
}

// A real Groth16 receipt of the session's claim, proved with the test circuit (through the
// stand-in container, which proves the digests a seal carries in its first 24 words) and
// checked under a context that carries the test circuit's key.
TEST_F(VantorProve, Groth16ReceiptCheckedUnderTheContextKey) {
  // A Groth16 receipt is requested, so the flow ends with a conversion whose output is checked
  // under the context passed in.
  opts_.receipt_kind = ReceiptKind::Groth16;
  const Digest root = sha256_hash_bytes(bytes_of("test control root"));
  std::array<uint8_t, 32> id_bytes = sha256_hash_bytes(bytes_of("test control id")).bytes();
  id_bytes[31] &= 0x0f;  // read little-endian, the control id must lie below the scalar field's order
  const Digest id = Digest::from_bytes(id_bytes);
  const ReceiptClaim claim = expected_claim(image_id_, journal_);

  const Digest claim_digest = digest_of(claim);
  auto proved_seal = [&] {
    // The seal words hold three 32-byte digests (root, claim digest, id) in order, 96 bytes or 24
    // words, followed by zeros.
    groth16::Bytes request(4 * groth16::kSealWords, 0);
    size_t at = 0;
    for (const Digest* d : {&root, &claim_digest, &id})
      for (uint8_t b : d->bytes()) request[at++] = b;
    const char* path_now = std::getenv("PATH");
    // Puts the directory named by the build at the front of PATH and clears two variables for the
    // prove call only; the previous PATH is appended so other tools are still found.
    ScopedEnv path({{"PATH", std::string(ORNIX_STAND_IN_DOCKER_DIR) + ":" + (path_now ? path_now : "")},
                    {"ORNIX_WORK_DIR", std::nullopt}, {"STAND_IN_DOCKER", std::nullopt}});
    auto seal = groth16::prove_groth16_in_container(request);
    EXPECT_TRUE(seal.ok()) << seal.error().to_string();
    // On failure an empty seal is returned, and the expectation above reports why.
    return seal.ok() ? seal->to_vec() : groth16::Bytes{};
  };
  VerifierContext keyed = ctx_;
  // The keyed context carries verifier parameters built from the fixture key and the root and id
  // proved into the seal.
  keyed.groth16_verifier_parameters = groth16::receipt_verifier_parameters(groth16::testing::fixture_key(), root, id);
  // The same parameter digest goes into the receipt and its metadata, so the receipt names the
  // parameters of the keyed context.
  const Digest params = digest_of(*keyed.groth16_verifier_parameters);
  auto groth16_receipt = [&](groth16::Bytes seal) {
    Receipt r;
    r.inner.kind = Groth16Receipt<ReceiptClaim>{std::move(seal), MaybePruned<ReceiptClaim>::from_value(claim), params};
    r.journal.bytes = journal_;
    r.metadata.verifier_parameters = params;
    return r;
  };
  const Receipt proved = groth16_receipt(proved_seal());
  // The fixture proof of the Groth16 tests proves other digests.
  const Receipt for_other_claim = groth16_receipt(groth16::testing::seal_of_proof("digest-proof.json"));
  const std::string refused = "failed to verify Groth16Receipt returned by Vantor: ";

  // One proved receipt checked under both contexts, and a receipt with a valid proof of other
  // digests, which the keyed context must refuse as invalid.
  const struct Case {
    const char* name;
    const Receipt* served;
    const VerifierContext* ctx;
    std::string error;  // empty: the served receipt is returned
  } cases[] = {
      {"proof of the claim, keyed context", &proved, &keyed, ""},
      {"proof of the claim, default context", &proved, &ctx_,
       refused + VerificationError::verifier_parameters_not_found().message()},
      {"proof of another claim", &for_other_claim, &keyed,
       refused + VerificationError::proof_invalid().message()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_service();
    service_->set_download("groth16", text(serialize_receipt(*c.served)));
    service_->script_snark_statuses({R"({"status":"SUCCEEDED","output":"{base}/download/groth16"})"});
    // Called directly rather than through prove(), because each case picks its own verifier
    // context.
    ScopedEnv scoped(settings());
    auto got = prover_.prove_with_ctx(env(), *c.ctx, builtin_guest_program(), opts_);
    if (c.error.empty()) {
      ASSERT_TRUE(got.ok()) << got.error().to_string();
      EXPECT_EQ(got->receipt, proved);
      EXPECT_EQ(got->stats.segments, 2u);
      // The returned receipt verifies again on its own under the keyed context against the
      // built-in image id.
      EXPECT_TRUE(verify_receipt_with_context(got->receipt, keyed, image_id_).ok());
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().to_string(), c.error);
    }
  }
}

// compress only accepts what it already has: it never converts, and it returns an equal copy
// whenever it does not refuse.
TEST(VantorCompress, ByKind) {
  const std::string g =
      "VantorProver does not support compression on existing receiptsSet receipt_kind on ProverOpts in initial "
      "prove request to get a Groth16Receipt.";
  // The two sentences are joined without a space: 62 characters of the first plus 80 of the second
  // make 142.
  ASSERT_EQ(g.size(), 142u);
  const std::string no = "VantorProver does not support compression on existing receipts";
  const std::string dev = "dev mode must be enabled to compress fake receipts";
  // Every receipt here carries the journal {1, 2} and differs only in its inner kind.
  auto receipt_of = [](InnerReceipt<ReceiptClaim> inner) { return Receipt{std::move(inner), {{1, 2}}, {}}; };
  auto claim = MaybePruned<ReceiptClaim>::from_digest(Digest::zero());
  const Receipt composite = receipt_of({CompositeReceipt{}});
  const Receipt succinct = receipt_of({SuccinctReceipt<ReceiptClaim>{{1}, {}, claim, "poseidon2", {}, {}}});
  const Receipt groth16 = receipt_of({Groth16Receipt<ReceiptClaim>{{1}, claim, {}}});
  const Receipt fake = receipt_of({FakeReceipt<ReceiptClaim>{claim}});
  struct Case {
    const Receipt* receipt;
    ReceiptKind want;
    bool dev_mode;
    std::string error;  // empty: an equal copy
  };
  // A request no stronger than the receipt already is comes back as an equal copy, a stronger one
  // is refused (with the Groth16 hint when Groth16 is asked for), and a fake receipt is returned
  // for each kind under dev mode but refused without it, even for Composite.
  const Case cases[] = {
      {&composite, ReceiptKind::Composite, false, ""}, {&composite, ReceiptKind::Succinct, false, no},
      {&composite, ReceiptKind::Groth16, false, g},    {&succinct, ReceiptKind::Composite, false, ""},
      {&succinct, ReceiptKind::Succinct, false, ""},   {&succinct, ReceiptKind::Groth16, false, g},
      {&groth16, ReceiptKind::Composite, false, ""},   {&groth16, ReceiptKind::Succinct, false, ""},
      {&groth16, ReceiptKind::Groth16, false, ""},     {&fake, ReceiptKind::Composite, true, ""},
      {&fake, ReceiptKind::Succinct, true, ""},        {&fake, ReceiptKind::Groth16, true, ""},
      {&fake, ReceiptKind::Composite, false, dev},     {&fake, ReceiptKind::Groth16, false, dev},
  };
  VantorProver prover("vantor");
  EXPECT_EQ(prover.get_name(), "vantor");
  for (const Case& c : cases) {
    ProverOpts opts;
    opts.receipt_kind = c.want;
    opts.dev_mode = c.dev_mode;
    // A fresh ProverOpts per case, so only receipt_kind and dev_mode differ between cases.
    auto got = prover.compress(opts, *c.receipt);
    if (c.error.empty()) {
      ASSERT_TRUE(got.ok()) << got.error().to_string();
      EXPECT_EQ(*got, *c.receipt);
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().to_string(), c.error);
    }
  }
}

}  // namespace
}  // namespace ornix
