/*
 * Runs the mode parsed from the command line; each run ends the process itself and never returns.
 * Pattern and prove-file runs check every output target before proving, so a refused target costs
 * no proof. Prove-file then writes the receipt words as little-endian bytes and reports the path.
 */
#include "host/host_main.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/replace_file.h"
#include "common/utf8.h"
#include "host/cli_args.h"
#include "host/files.h"
#include "host/output_targets.h"
#include "host/prove_report.h"
#include "host/report.h"
#include "host/verify_file.h"

namespace ornix {

namespace {

// Ends the process with status 1 when `target` may not be written (check_output_target).
void refuse_output_target(std::string_view what, const std::string& target, const std::string& input_path) {
  if (Status s = check_output_target(target, input_path); !s) {
    error_line(std::string(what) + " refused: " + s.error().to_string());
    exit_host(1);
  }
}

// The guest profile goes where ORNIX_PPROF_OUT names (when the executor takes the setting).
void refuse_profile_target(const std::string& input_path) {
  if (auto path = utf8_env("ORNIX_PPROF_OUT"); path && !path->empty())
    refuse_output_target("write profile", *path, input_path);
}

[[noreturn]] void run_pattern(const PatternMode& mode) {
  refuse_oversized_input(mode.count);
  // A pattern run has no input file, so "" is passed and the target is never compared with an
  // input.
  refuse_profile_target("");
  prove_and_report(std::to_string(mode.count) + "b", pattern_input(mode.count));
  exit_host(0);
}

[[noreturn]] void run_prove_file(const ProveFileMode& mode) {
  // The read is bounded by kMaxInputBytes, the most the guest input can hold.
  auto input = read_whole_file(mode.input_path, kMaxInputBytes);
  if (!input) {
    error_line("read input failed: " + input.error().to_string());
    exit_host(1);
  }
  // Both targets are checked after the read and before the proof; a refusal ends with status 1 and
  // no report lines.
  refuse_output_target("write receipt", mode.receipt_path, mode.input_path);
  refuse_profile_target(mode.input_path);
  const ProvedInput proved = prove_and_report("prove-file " + mode.input_path, std::move(*input));
  if (Status s = write_file_replacing(mode.receipt_path, words_to_le_bytes(proved.receipt_words),
                                      OwnershipPolicy::strict);
      !s) {
    error_line("write receipt failed: " + s.error().to_string());
    exit_host(1);
  }
  report_line("receipt_written: " + mode.receipt_path);
  exit_host(0);
}

}  // namespace

int host_main(int argc, char** argv) {
  std::vector<std::string_view> args(argv, argv + argc);
  const HostMode mode = parse_host_mode(args);
  if (const auto* pattern = std::get_if<PatternMode>(&mode)) run_pattern(*pattern);
  if (const auto* prove_file = std::get_if<ProveFileMode>(&mode)) run_prove_file(*prove_file);
  // Only VerifyFileMode is left, since neither run above returns.
  run_verify_file(std::get<VerifyFileMode>(mode));
}

}  // namespace ornix
