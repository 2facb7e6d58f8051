#include "host/prove_report.h"

#include <chrono>
#include <string>

#include "common/fatal.h"
#include "host/builtin_guest.h"
#include "host/hex.h"
#include "host/prover_choice.h"
#include "host/receipt_checks.h"
#include "host/report.h"
#include "zkp/core/hash/sha256.h"
#include "zkvm/codec/receipt_words.h"
#include "zkvm/host/server/exec/executor_env.h"
#include "zkvm/receipt/receipt_verify.h"

namespace ornix {

namespace {

// A fatal stop once the prover has done its work. The prover is released first: an "actor"
// server is ended and reaped, so it neither outlives the run nor keeps the run's output
// streams open (the exit skips the release otherwise).
[[noreturn]] void fatal_after_prove(ProverHandle& prover, std::string_view message) {
  prover.reset();
  fatal(message);
}

}  // namespace

std::vector<uint8_t> pattern_input(uint64_t count) {
  std::vector<uint8_t> input(count);
  for (uint64_t i = 0; i < count; ++i) input[i] = static_cast<uint8_t>(i % 251);
  return input;
}

void refuse_oversized_input(uint64_t bytes) {
  if (bytes <= kMaxInputBytes) return;
  error_line("input too large: " + std::to_string(bytes) + " bytes; the guest input holds at most " +
             std::to_string(kMaxInputBytes) + " bytes");
  exit_host(1);
}

ProvedInput prove_and_report(std::string_view label, std::vector<uint8_t> input) {
  refuse_oversized_input(input.size());
  const uint64_t input_bytes = input.size();
  const std::array<uint8_t, 32> digest = sha256_hash_bytes(input).bytes();

  ExecutorEnvBuilder builder;
  // [n], one word per input byte, then one word per digest byte: allocated once.
  builder.reserve_input(4 * (1 + input_bytes + digest.size()));
  if (auto w = builder.write(input); !w) fatal(w.error().to_string());
  std::vector<uint8_t>().swap(input);
  if (auto w = builder.write(digest); !w) fatal(w.error().to_string());
  auto env = builder.build();
  if (!env) fatal(env.error().to_string());

  ProverHandle prover = choose_prover();

  const auto start = std::chrono::steady_clock::now();
  auto proved = prover->prove(std::move(*env), builtin_program_binary());
  const auto stop = std::chrono::steady_clock::now();
  const long long elapsed_ms =
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(stop - start).count());

  // Every stop from here on releases the prover first (the exit would skip its release).
  const std::string header = "--- " + std::string(label) + " ---";
  if (!proved) {
    error_line(header);
    error_line("PROVE FAILED: " + proved.error().to_string());
    prover.reset();
    exit_host(1);
  }
  Receipt receipt = std::move(proved->receipt);

  auto journal = journal_decode_bytes32(receipt.journal);
  if (!journal) fatal_after_prove(prover, "journal decode failed: " + journal.error().debug_string());
  if (*journal != digest)
    fatal_after_prove(prover, "journal digest mismatch: journal " + hex_lower_32_bytes(*journal) +
                                  ", input digest " + hex_lower_32_bytes(digest));
  const Digest image_id = builtin_image_id();
  if (auto verified = verify_receipt(receipt, image_id); !verified)
    fatal_after_prove(prover, "receipt verification failed: " + verified.error().message());

  std::vector<uint32_t> words = receipt_to_words(receipt);

  report_line(header);
  report_line("input_bytes: " + std::to_string(input_bytes));
  report_line("prove_time_ms: " + std::to_string(elapsed_ms));
  report_line("receipt_bytes: " + std::to_string(4 * words.size()));
  report_line("journal: " + hex_lower_32_bytes(*journal));
  report_line("image_id: " + image_id_hex_words(image_id));
  report_line("verify: OK");
  if (contains_fake_receipt(receipt)) warn_fake_receipt_accepted();
  prover.reset();

  return ProvedInput{std::move(receipt), *journal, std::move(words)};
}

}  // namespace ornix
