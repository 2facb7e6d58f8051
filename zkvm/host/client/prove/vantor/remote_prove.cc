// VantorProver::prove_with_ctx: the remote flow, step by step; the first failure ends it.
// Whatever was uploaded or started stays at the service when the call fails.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "binfmt/program_binary.h"
#include "common/utf8.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/codec/receipt_bytes.h"
#include "zkvm/host/client/prove/vantor/vantor_prover.h"
#include "zkvm/host/client/service_client/client_config.h"
#include "zkvm/host/client/service_client/decimal_u64.h"
#include "zkvm/host/client/service_client/vantor_client.h"
#include "zkvm/receipt/receipt_verify.h"

namespace ornix {

namespace {

// An SdkErr as the project's error.
template <typename T>
Result<T> lift(SdkResult<T>&& r) {
  if (!r) return std::move(r).error().to_error();
  if constexpr (std::is_void_v<T>)
    return {};
  else
    return std::move(r).value();
}

// Sleeps of more than a year are as good as forever, and keep the clock arithmetic in range.
void sleep_ms(uint64_t ms) {
  if (ms == 0) return;
  constexpr uint64_t kLongest = uint64_t(1) << 35;
  std::this_thread::sleep_for(std::chrono::milliseconds(int64_t(std::min(ms, kLongest))));
}

// Polls `fetch` (the first time at once) while the status is "RUNNING"; the final reply when
// it is "SUCCEEDED", an error naming the job for any other status. The job id, the status and
// the error text come from the service: the error shows their printable form.
template <typename Reply, typename Fetch>
Result<Reply> poll_until_done(const VantorClient& client, const std::string& job_id, uint64_t interval_ms,
                              Fetch fetch) {
  while (true) {
    ORNIX_ASSIGN_OR_RETURN(Reply reply, lift(fetch()));
    if (reply.status == "RUNNING") {
      sleep_ms(interval_ms);
      continue;
    }
    if (reply.status == "SUCCEEDED") return reply;
    const std::string why =
        reply.error_msg ? client.peer_text(*reply.error_msg) : std::string("Vantor workflow missing error_msg");
    return Error("Vantor prover workflow [" + client.peer_text(job_id) + "] exited: " + client.peer_text(reply.status) +
                 " err: " + why);
  }
}

Result<Receipt> decode_downloaded(const std::vector<uint8_t>& bytes) {
  auto receipt = deserialize_receipt_from_bytes(bytes);
  if (!receipt) return receipt.error().to_error();
  return std::move(receipt).value();
}

// Every entry must be a proven succinct receipt; each is uploaded in order.
Result<std::vector<std::string>> upload_assumptions(const VantorClient& client, const ExecutorEnv& env) {
  std::vector<std::string> ids;
  if (!env.assumptions) return ids;
  const auto entries = env.assumptions.borrow();
  for (const AssumptionReceipt& entry : *entries) {
    const auto* proven = std::get_if<InnerReceipt<Unknown>>(&entry.entry);
    if (proven == nullptr) return Error("only proven assumptions can be uploaded to Vantor.");
    if (proven->kind.index() != InnerReceipt<Unknown>::kSuccinct)
      return Error(
          "Vantor only supports succinct assumption receipts. Use `ProverOpts::succinct()` when proving any "
          "assumptions.");
    const std::vector<uint8_t> bytes = serialize_inner_receipt_exact(*proven);
    ORNIX_ASSIGN_OR_RETURN(std::string id, lift(client.upload_assumption_receipt(bytes)));
    ids.push_back(std::move(id));
  }
  return ids;
}

// The digest of a receipt's claim (a composite receipt's as its segments give it).
Result<Digest> claim_digest_of(const Receipt& receipt) {
  auto claim = inner_claim(receipt.inner);
  if (!claim) return claim.error().to_error();
  return digest_of(*claim);
}

SessionStats stats_of(const vantor_api::SessionStats& s) {
  SessionStats out;
  out.segments = s.segments;
  out.total_cycles = s.total_cycles;
  out.user_cycles = s.cycles;
  return out;
}

}  // namespace

Result<uint64_t> poll_interval_from_setting(const char* value) {
  if (value == nullptr || !is_valid_utf8(std::string_view(value))) return kDefaultPollIntervalMs;
  auto ms = parse_u64_decimal(value);
  if (!ms) return Error(std::string(int_parse_error_text(ms.error()))).with_context("invalid vantor poll interval");
  return *ms;
}

Result<ProveInfo> VantorProver::prove_with_ctx(ExecutorEnv env, const VerifierContext& ctx,
                                               std::span<const uint8_t> image, const ProverOpts& opts) {
  ORNIX_ASSIGN_OR_RETURN(const VantorClient client,
                         lift(VantorClient::from_environment(kVantorClientVersion, ca_file_)));

  ORNIX_ASSIGN_OR_RETURN(const ProgramBinary program, ProgramBinary::decode(image));
  ORNIX_ASSIGN_OR_RETURN(const Digest image_id, program.compute_image_id());
  const std::string image_hex = image_id.to_hex();

  ORNIX_TRY(lift(client.upload_image(image_hex, image)));
  ORNIX_ASSIGN_OR_RETURN(const std::string input_id, lift(client.upload_input_data(env.input)));
  ORNIX_ASSIGN_OR_RETURN(const std::vector<std::string> assumption_ids, upload_assumptions(client, env));
  ORNIX_ASSIGN_OR_RETURN(const std::string session_id,
                         lift(client.open_session(image_hex, input_id, assumption_ids, false, env.session_limit)));

  ORNIX_ASSIGN_OR_RETURN(const uint64_t interval_ms,
                         poll_interval_from_setting(std::getenv("VANTOR_POLL_INTERVAL_MS")));
  ORNIX_ASSIGN_OR_RETURN(
      const vantor_api::SessionStatusRes done,
      poll_until_done<vantor_api::SessionStatusRes>(client, session_id, interval_ms,
                                                    [&] { return client.fetch_session_status(session_id); }));
  if (!done.receipt_url) return Error("API error, missing receipt on completed session");
  if (!done.stats) return Error("Missing stats object on Vantor status res");

  ORNIX_ASSIGN_OR_RETURN(const std::vector<uint8_t> bytes, lift(client.download_url(*done.receipt_url)));
  ORNIX_ASSIGN_OR_RETURN(Receipt receipt, decode_downloaded(bytes));
  const VerifyStatus checked = opts.verify_integrity_only ? verify_receipt_integrity(receipt, ctx)
                                                          : verify_receipt_with_context(receipt, ctx, image_id);
  if (!checked) return checked.error().to_error();

  ProveInfo info{std::move(receipt), std::nullopt, stats_of(*done.stats)};
  if (opts.receipt_kind != ReceiptKind::Groth16) return info;

  ORNIX_ASSIGN_OR_RETURN(const std::string snark_id, lift(client.request_snark(session_id)));
  ORNIX_ASSIGN_OR_RETURN(
      const vantor_api::SnarkStatusRes snark,
      poll_until_done<vantor_api::SnarkStatusRes>(client, snark_id, interval_ms,
                                                  [&] { return client.fetch_snark_status(snark_id); }));
  if (!snark.output)
    return Error("Vantor prover workflow [" + client.peer_text(snark_id) +
                 "] reported success, but provided no receipt");
  ORNIX_ASSIGN_OR_RETURN(const std::vector<uint8_t> groth16_bytes, lift(client.download_url(*snark.output)));
  ORNIX_ASSIGN_OR_RETURN(Receipt groth16, decode_downloaded(groth16_bytes));
  const char* const refused = "failed to verify Groth16Receipt returned by Vantor";
  if (VerifyStatus g = verify_receipt_integrity(groth16, ctx); !g) return Error(g.error().message()).with_context(refused);
  // The conversion must prove the claim of the receipt checked above: a receipt that proves
  // another claim (another pre-state or journal) is not this session's proof, however well
  // it checks on its own.
  ORNIX_ASSIGN_OR_RETURN(const Digest session_claim, claim_digest_of(info.receipt));
  ORNIX_ASSIGN_OR_RETURN(const Digest converted_claim, claim_digest_of(groth16));
  if (converted_claim != session_claim)
    return Error("its claim digest " + converted_claim.to_hex() + " is not the session receipt's claim digest " +
                 session_claim.to_hex())
        .with_context(refused);
  info.receipt = std::move(groth16);
  return info;
}

}  // namespace ornix
