#include "host/verify_file.h"

#include <cstdint>

#include "common/fatal.h"
#include "host/builtin_guest.h"
#include "host/files.h"
#include "host/hex.h"
#include "host/receipt_checks.h"
#include "host/report.h"
#include "zkvm/codec/receipt_words.h"
#include "zkvm/receipt/receipt_verify.h"

namespace ornix {

void run_verify_file(const VerifyFileMode& mode) {
  auto bytes = read_whole_file(mode.receipt_path, UINT64_MAX);
  if (!bytes) {
    error_line("read receipt failed: " + bytes.error().to_string());
    exit_host(1);
  }
  if (bytes->size() % 4 != 0) fatal("receipt byte length not word-aligned");

  const std::vector<uint32_t> words = le_bytes_to_words(*bytes);
  auto receipt = receipt_from_words(words);
  if (!receipt) {
    error_line("deserialize receipt failed: " + receipt.error().debug_string());
    exit_host(2);
  }
  auto journal = journal_decode_bytes32(receipt->journal);
  if (!journal) {
    error_line("journal decode failed: " + journal.error().debug_string());
    exit_host(2);
  }

  const Digest image_id = builtin_image_id();
  report_line("journal: " + hex_lower_32_bytes(*journal));
  report_line("image_id: " + image_id_hex_words(image_id));

  auto verified = verify_receipt(*receipt, image_id);
  if (!verified) {
    report_line("verify: FAIL " + verified.error().message());
    exit_host(2);
  }
  report_line("verify: OK");
  if (contains_fake_receipt(*receipt)) warn_fake_receipt_accepted();

  // The expected value is read only now, so a malformed one still shows the verification.
  if (mode.expected_hex.size() != 64)
    fatal("expected 64 hex chars: got " + std::to_string(mode.expected_hex.size()) + ", expected 64");
  const auto expected = decode_hex_32(mode.expected_hex);
  if (!expected) fatal("hex decode: \"" + mode.expected_hex + "\" is not 32 bytes of hexadecimal digits");

  if (*expected == *journal) {
    report_line("journal_match: true");
    exit_host(0);
  }
  report_line("journal_match: false");
  exit_host(3);
}

}  // namespace ornix
