#include "host/verify_file.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "common/fatal.h"
#include "host/builtin_guest.h"
#include "host/files.h"
#include "host/hex.h"
#include "host/receipt_checks.h"
#include "host/report.h"
#include "zkvm/codec/receipt_words.h"
#include "zkvm/receipt/receipt_verify.h"

namespace ornix {

namespace {

// Decodes the receipt from the words of the file, read in growing pieces from its front. A
// decode that succeeds or fails within the words read so far gives what the whole file would
// give (decoding never looks past the point where it ends), so data after a receipt is found
// without reading all of it, and no more is read than the file held when it was opened. The
// outer error is a failed read; the inner result is the decode.
Result<WordResult<Receipt>> read_receipt(InputFile& file) {
  constexpr size_t kFirstPieceWords = size_t{1} << 16;
  const size_t file_words = static_cast<size_t>(file.size() / 4);
  std::vector<uint32_t> words;
  for (size_t want = std::min(file_words, kFirstPieceWords);; want = std::min(file_words, 2 * want)) {
    const size_t have = words.size();
    words.resize(want);
    ORNIX_TRY(file.read_exactly({reinterpret_cast<uint8_t*>(words.data() + have), 4 * (want - have)}));
    le_words_in_place(std::span(words).subspan(have));
    auto receipt = receipt_from_words(words);
    if (words.size() == file_words) {
      ORNIX_TRY(file.expect_end());
      return receipt;
    }
    // More words are needed when the decode ran out of them, and when it ended exactly where
    // the piece does, since the file holds more (the next piece reports them as trailing).
    if (!receipt && receipt.error().kind != WordCodecError::Kind::DeserializeUnexpectedEnd) return receipt;
  }
}

}  // namespace

void run_verify_file(const VerifyFileMode& mode) {
  auto file = InputFile::open(mode.receipt_path);
  if (!file) {
    error_line("read receipt failed: " + file.error().to_string());
    exit_host(1);
  }
  // A receipt file is whole words; any other length does not decode.
  if (file->size() % 4 != 0) {
    error_line("deserialize receipt failed: receipt byte length not word-aligned");
    exit_host(2);
  }
  auto receipt = read_receipt(*file);
  if (!receipt) {
    error_line("read receipt failed: " + receipt.error().to_string());
    exit_host(1);
  }
  if (!*receipt) {
    error_line("deserialize receipt failed: " + receipt->error().debug_string());
    exit_host(2);
  }
  auto journal = journal_decode_bytes32((*receipt)->journal);
  if (!journal) {
    error_line("journal decode failed: " + journal.error().debug_string());
    exit_host(2);
  }

  const Digest image_id = builtin_image_id();
  report_line("journal: " + hex_lower_32_bytes(*journal));
  report_line("image_id: " + image_id_hex_words(image_id));

  auto verified = verify_receipt(**receipt, image_id);
  if (!verified) {
    report_line("verify: FAIL " + verified.error().message());
    exit_host(2);
  }
  report_line("verify: OK");
  if (contains_fake_receipt(**receipt)) warn_fake_receipt_accepted();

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
