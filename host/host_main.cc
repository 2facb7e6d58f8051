#include "host/host_main.h"

#include <string>
#include <utility>
#include <vector>

#include "common/replace_file.h"
#include "host/cli_args.h"
#include "host/files.h"
#include "host/prove_report.h"
#include "host/report.h"
#include "host/verify_file.h"

namespace ornix {

namespace {

[[noreturn]] void run_pattern(const PatternMode& mode) {
  refuse_oversized_input(mode.count);
  prove_and_report(std::to_string(mode.count) + "b", pattern_input(mode.count));
  exit_host(0);
}

[[noreturn]] void run_prove_file(const ProveFileMode& mode) {
  auto input = read_whole_file(mode.input_path, kMaxInputBytes);
  if (!input) {
    error_line("read input failed: " + input.error().to_string());
    exit_host(1);
  }
  const ProvedInput proved = prove_and_report("prove-file " + mode.input_path, std::move(*input));
  if (Status s = write_file_replacing(mode.receipt_path, words_to_le_bytes(proved.receipt_words)); !s) {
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
  run_verify_file(std::get<VerifyFileMode>(mode));
}

}  // namespace ornix
