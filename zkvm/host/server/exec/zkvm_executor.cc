/*
 * Runs one guest program on the host. create decodes the binary, checks its ABI and the optional
 * keccak po2, and builds the memory image. run or run_with_callback then resumes an rv32im
 * executor on that image, while a scoped segment worker thread hands each finished segment to the
 * callback. The syscall handlers share a SessionSyscallState with the run, which afterwards moves
 * the used assumptions, pending keccak requests and metrics out of it into the Session. The run's
 * final image then replaces image_, so the next run continues from it.
 */
#include "zkvm/host/server/exec/zkvm_executor.h"

#include "binfmt/program_binary.h"
#include "circuit-rv32im/execute/paged_memory.h"
#include "circuit-rv32im/execute/run_loop.h"
#include "circuit-rv32im/execute/segment_worker.h"
#include "common/fatal.h"
#include "zkvm/host/server/exec/segment_worker_body.h"

namespace ornix {

// Example: po2 20 gives a limit of 1,048,576 cycles with 25,000 kept for one instruction, so the
// threshold is 1,023,576; po2 13 gives 8,192 - 2,000 = 6,192.
Result<SegmentLimits> segment_limits(uint32_t po2) {
  if (po2 < MIN_SEGMENT_PO2 || po2 > MAX_SEGMENT_PO2)
    return Error("segment po2 " + std::to_string(po2) + " is outside the accepted range " +
                 std::to_string(MIN_SEGMENT_PO2) + "..=" + std::to_string(MAX_SEGMENT_PO2));
  SegmentLimits l;
  l.po2 = po2;
  l.max_insn_cycles = po2 >= 15 ? 25000 : 2000;
  l.segment_limit = uint32_t{1} << po2;
  l.segment_threshold = l.segment_limit - l.max_insn_cycles;
  return l;
}

// syscall_table_ is declared after env_, so it is built from the environment that has already been
// moved in.
ZkvmExecutor::ZkvmExecutor(ExecutorEnv env, MemoryImage image, std::shared_ptr<profiler::Profiler> profiler)
    : env_(std::move(env)),
      image_(std::move(image)),
      profiler_(std::move(profiler)),
      syscall_table_(build_syscall_table(env_)) {}

SessionSyscallState& ZkvmExecutor::syscall_state() const {
  return *static_cast<SessionSyscallState*>(syscall_table_.state());
}

Result<std::unique_ptr<ZkvmExecutor>> ZkvmExecutor::create(ExecutorEnv env, std::span<const uint8_t> program) {
  ORNIX_ASSIGN_OR_RETURN(ProgramBinary binary, ProgramBinary::decode(program));
  if (binary.header.abi_kind != AbiKind::V1Compat)
    return Error("ProgramBinary abi_kind mismatch " + std::string(abi_kind_name(binary.header.abi_kind)) +
                 " != AbiKind::V1Compat");
  const SemVer& v = binary.header.abi_version;
  // Any 1.x.y release passes; a major other than 1, or a pre-release tag such as 1.0.0-rc, is
  // refused.
  if (v.major != 1 || !v.pre.empty())
    return Error("ProgramBinary abi_version mismatch " + v.to_string() + " doesn't match ^1.0.0");
  if (env.keccak_max_po2 && (*env.keccak_max_po2 < 14 || *env.keccak_max_po2 > 18))
    return Error("invalid keccak po2 " + std::to_string(*env.keccak_max_po2) + ". Expected range: 14..=18");
  ORNIX_ASSIGN_OR_RETURN(MemoryImage image, binary.to_image());
  std::shared_ptr<profiler::Profiler> prof;
  if (env.pprof_out) {
    profiler::ProfilerOptions options{profiler::inline_functions_enabled_from_env()};
    ORNIX_ASSIGN_OR_RETURN(prof, profiler::Profiler::create(binary.user_elf, options));
    // The profiler joins the trace callbacks so it sees execution, and it is also kept so the
    // first run can write the profile.
    env.trace.push_back(prof);
  }
  return std::unique_ptr<ZkvmExecutor>(new ZkvmExecutor(std::move(env), std::move(image), std::move(prof)));
}

Result<Session> ZkvmExecutor::run() {
  // Without a segment path, a temporary directory is created and stored in env_, so later runs
  // reuse it.
  if (std::holds_alternative<std::monostate>(env_.segment_path)) {
    ORNIX_ASSIGN_OR_RETURN(std::shared_ptr<TempDir> dir, TempDir::create());
    env_.segment_path = std::move(dir);
  }
  return run_with_callback(file_segment_callback(env_.segment_path));
}

Result<Session> ZkvmExecutor::run_with_callback(SegmentCallback callback) {
  auto journal = std::make_shared<JournalBuffer>();
  // Each run installs a fresh journal buffer as the journal writer, so no bytes carry over from an
  // earlier run.
  env_.posix_io.borrow_mut()->set_journal_writer(journal);
  ORNIX_ASSIGN_OR_RETURN(SegmentLimits limits, segment_limits(env_.segment_limit_po2.value_or(DEFAULT_SEGMENT_PO2)));

  std::optional<rv32im::WorkNonceBase> nonce_base;
  if (env_.work_nonce) nonce_base = rv32im::WorkNonceBase{env_.work_nonce->log, env_.work_nonce->job};
  rv32im::Executor executor(image_, &syscall_table_, env_.input_digest, env_.trace, nonce_base);
  executor.memory().reset();
  ORNIX_TRY(executor.resume());

  SessionSyscallState& state = syscall_state();
  std::vector<std::unique_ptr<SegmentHandle>> handles;
  SegmentWorkerInputs inputs{journal, state.used_assumptions, std::move(callback), &handles, image_};
  SegmentWorkerResult worker_result;
  uint32_t segment_counter = 0;
  Status run_status;
  {
    // The thread scope of the run: the worker is joined before the scope closes.
    rv32im::SegmentWorker worker;
    rv32im::SegmentWorker::Body body = [&inputs, &worker_result](rv32im::SegmentReceiver& receiver) {
      return run_segment_worker(receiver, inputs, worker_result);
    };
    rv32im::RunParams params{env_.session_limit, limits.segment_threshold, limits.segment_limit, limits.po2};
    run_status = rv32im::run_executor(executor, worker, std::move(body), params, segment_counter);
    // The worker is joined here even when the run failed, so a failed status is returned only
    // after the thread has ended; a panicked worker stops the process.
    if (worker.running() && worker.join().panicked) fatal("a scoped thread panicked");
  }
  if (!run_status.ok()) return std::move(run_status).error();

  Session session;
  const TerminateState& term = *executor.terminate_state();
  // a0_lo picks the halt kind (0 halted, 1 paused) and a0_hi is passed on as the exit value; any
  // other kind fails the run.
  switch (term.a0_lo) {
    case 0: session.exit_code = ExitCode::halted(term.a0_hi); break;
    case 1: session.exit_code = ExitCode::paused(term.a0_hi); break;
    default: return Error("Illegal halt type: " + std::to_string(term.a0_lo));
  }
  // The journal is kept only when the run produced a non-zero output digest; otherwise
  // session.journal stays empty.
  if (const auto& out = executor.output_digest(); out && *out != Digest::zero()) {
    std::lock_guard lock(journal->mu);
    session.journal = Journal{std::move(journal->bytes)};
    journal->bytes.clear();
  }
  session.ecall_metrics = collect_ecall_metrics(executor.ecall_stats());
  {
    // Moving out and then clearing leaves the shared assumption list, and below the pending keccak
    // requests, empty for the next run.
    std::lock_guard lock(state.used_assumptions->mu);
    session.assumptions = std::move(state.used_assumptions->list);
    state.used_assumptions->list.clear();
  }
  {
    auto pending = state.pending_keccak_requests.borrow_mut();
    session.pending_keccak_requests = std::move(*pending);
    pending->clear();
  }
  if (profiler_) {
    // One profile per executor: the first successful run writes it.
    std::shared_ptr<profiler::Profiler> prof = std::move(profiler_);
    ORNIX_TRY(prof->write_profile(*env_.pprof_out));
  }
  image_ = std::move(worker_result.final_image);
  session.syscall_metrics = *state.metrics.borrow();
  session.segments = std::move(handles);
  session.work_nonce = env_.work_nonce;
  session.input_digest = env_.input_digest.value_or(Digest::zero());
  const auto& totals = executor.totals();
  session.user_cycles = executor.run_user_cycles();
  session.paging_cycles = totals.paging;
  session.reserved_cycles = totals.reserved;
  session.total_cycles = totals.total;
  session.pre_state = SystemState{0, worker_result.start_image_id};
  session.post_state = SystemState{
      0, session.exit_code.kind == ExitCode::Kind::Halted ? Digest::zero() : worker_result.final_image_id};
  // The three cycle counts must add up exactly, or the process stops.
  if (session.total_cycles != session.user_cycles + session.paging_cycles + session.reserved_cycles)
    fatal("session cycle totals disagree: total != user + paging + reserved");
  return session;
}

}  // namespace ornix
