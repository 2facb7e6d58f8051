// The 1 MiB command-line proof against one warm po2-20 segment proof, in one run: the built
// `ornix` proves a 1 MiB file with "prove-file" in a child process (7 segments at po2 20,
// the next one preflighted while the current one is proved), then this process proves the
// first po2-20 segment of the built-in guest through the local backend twice, preflight and
// self-check included, and times the second. Reports both wall times with their CPU seconds,
// and the target of the session pipeline: the command line within 7 segment proofs + 5 s.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/process_cpu_time.h"
#include "bench/prove_measure.h"
#include "zkp/core/hash/sha256.h"
#include "zkvm/host/server/exec/builtin_guest.h"
#include "zkvm/host/server/exec/zkvm_executor.h"
#include "zkvm/host/server/prove/local_backend.h"

extern char** environ;

namespace ornix {
namespace {

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i % 251);
  return out;
}

struct ChildRun {
  int status = -1;
  double wall_s = 0, cpu_s = 0;
};

// Runs the command line with the process's environment less the prover choices (so it proves
// locally, for real), its output discarded; CPU seconds from the child's own usage.
ChildRun run_command_line(const std::vector<std::string>& args) {
  std::vector<std::string> env_s;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    if (v.rfind("ORNIX_", 0) != 0 && v.rfind("VANTOR_", 0) != 0) env_s.emplace_back(v);
  }
  std::vector<std::string> argv_s = {ORNIX_EXE_PATH};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    rusage usage{};
    while (::wait4(pid, &run.status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.wall_s = seconds_since(start);
    auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    run.cpu_s = secs(usage.ru_utime) + secs(usage.ru_stime);
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// The first segment of the built-in guest over enough input to fill po2-20 segments.
Result<SessionSegment> first_po2_20_segment() {
  const std::vector<uint8_t> input = pattern((size_t(3) << 20) / 10);
  ExecutorEnvBuilder b;
  ORNIX_TRY(b.write(input));
  ORNIX_TRY(b.write(sha256_hash_bytes(input).bytes()));
  ORNIX_ASSIGN_OR_RETURN(ExecutorEnv env, b.build());
  ORNIX_ASSIGN_OR_RETURN(std::unique_ptr<ZkvmExecutor> executor, ZkvmExecutor::create(std::move(env), builtin_guest_program()));
  ORNIX_ASSIGN_OR_RETURN(Session session, executor->run());
  ORNIX_ASSIGN_OR_RETURN(SessionSegment segment, session.segments.at(0)->load());
  if (segment.segment.po2 != 20) return Error("the first segment is not of po2 20");
  return segment;
}

void BM_CommandLineProof1MiB(benchmark::State& state) {
  char tmpl[] = "/tmp/ornix-cli-bench-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) {
    state.SkipWithError("cannot create a directory");
    return;
  }
  const std::string dir = tmpl;
  {
    const std::vector<uint8_t> input = pattern(size_t(1) << 20);
    std::ofstream(dir + "/input.bin", std::ios::binary).write(reinterpret_cast<const char*>(input.data()), input.size());
  }
  ChildRun cli;
  double segment_wall = 0, segment_cpu = 0;
  for (auto _ : state) {
    cli = run_command_line({"prove-file", dir + "/input.bin", dir + "/receipt.bin"});
    if (!WIFEXITED(cli.status) || WEXITSTATUS(cli.status) != 0) {
      state.SkipWithError(("the command line failed with status " + std::to_string(cli.status)).c_str());
      break;
    }
    Result<SessionSegment> segment = first_po2_20_segment();
    if (!segment.ok()) {
      state.SkipWithError(segment.error().to_string().c_str());
      break;
    }
    LocalProverBackend backend(ProverOpts::default_opts());
    const VerifierContext ctx = VerifierContext::default_context();
    bool proved = true;
    for (int round = 0; round < 2 && proved; ++round) {  // the first one warms the caches and pools
      const double cpu_before = process_cpu_seconds();
      const auto start = std::chrono::steady_clock::now();
      proved = backend.prove_segment(ctx, *segment).ok();
      segment_wall = seconds_since(start);
      segment_cpu = process_cpu_seconds() - cpu_before;
    }
    if (!proved) {
      state.SkipWithError("the segment proof failed");
      break;
    }
    state.SetIterationTime(cli.wall_s);
  }
  std::filesystem::remove_all(dir);
  const double target = 7 * segment_wall + 5;
  state.counters["cli_wall_s"] = cli.wall_s;
  state.counters["cli_cpu_s"] = cli.cpu_s;
  state.counters["segment_wall_s"] = segment_wall;
  state.counters["segment_cpu_s"] = segment_cpu;
  state.counters["target_s"] = target;
  state.counters["within_target"] = cli.wall_s <= target ? 1 : 0;
}
BENCHMARK(BM_CommandLineProof1MiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace ornix
