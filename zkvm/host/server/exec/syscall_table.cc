/*
 * Builds the per-run syscall table and the helpers its handlers use. The table's state is one
 * SessionSyscallState whose cells share the environment's descriptors, assumptions and
 * coprocessor. session_state recovers that state from a handler's context, so count_syscall can
 * update its metrics.
 */
#include "common/fatal.h"
#include "zkvm/host/server/exec/syscall_state.h"

namespace ornix {

SessionSyscallState& session_state(const rv32im::SyscallContext& context) {
  // dynamic_cast yields null when the table's state is missing or of another type.
  auto* state = dynamic_cast<SessionSyscallState*>(context.syscall_table().state());
  if (state == nullptr) fatal("syscall table has no session state");
  return *state;
}

void count_syscall(SessionSyscallState& state, SyscallKind kind, uint64_t size) {
  // The exclusive borrow means that counting while any other borrow of the metrics is live goes to
  // fatal.
  auto metrics = state.metrics.borrow_mut();
  // The enum value is the array index, so SyscallKind's order fixes the layout of the metrics.
  SyscallMetric& m = (*metrics)[static_cast<uint32_t>(kind)];
  m.count += 1;
  m.size += size;
}

rv32im::SyscallTable build_syscall_table(const ExecutorEnv& env) {
  auto state = std::make_shared<SessionSyscallState>();
  // Copying a SharedCell shares its object, so the handlers and the environment see the same
  // descriptors, assumptions and coprocessor.
  state->posix_io = env.posix_io;
  state->assumptions = env.assumptions;
  state->coprocessor = env.coprocessor;

  rv32im::SyscallTable table;
  table.set_state(state);
  auto add = [&](std::string_view name, std::shared_ptr<rv32im::Syscall> handler) {
    table.add(std::string(name), std::move(handler));
  };
  add(syscall_name::ARGC, make_sys_argc(env.args));
  add(syscall_name::ARGV, make_sys_argv(env.args));
  add(syscall_name::CYCLE_COUNT, make_sys_cycle_count());
  add(syscall_name::GETENV, make_sys_getenv(env.env_vars));
  // Without a configured po2, the Keccak batch is sized for DEFAULT_KECCAK_PO2.
  add(syscall_name::KECCAK, make_sys_keccak(env.keccak_max_po2.value_or(DEFAULT_KECCAK_PO2)));
  add(syscall_name::LOG, make_sys_log());
  add(syscall_name::PANIC, make_sys_panic());
  add(syscall_name::PIPE, make_sys_pipe());
  add(syscall_name::RANDOM, make_sys_random());
  add(syscall_name::READ, make_sys_read());
  add(syscall_name::VERIFY_INTEGRITY, make_sys_verify_integrity());
  add(syscall_name::VERIFY_INTEGRITY2, make_sys_verify_integrity2());
  add(syscall_name::WRITE, make_sys_write());
  {
    // The read borrow of the channel map lasts only for the loop.
    auto channels = env.slice_io.borrow();
    for (const auto& [name, handler] : channels->channels) add(name, make_slice_io(handler));
  }
  return table;
}

}  // namespace ornix
