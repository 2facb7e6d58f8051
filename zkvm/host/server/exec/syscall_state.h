// The host state that the syscall handlers of a run share with the run and the environment:
// the guest's descriptors and assumptions, the assumptions it used, its Keccak requests, the
// syscall metrics and the optional coprocessor. Handlers reach it through their context.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "circuit-rv32im/execute/syscall.h"
#include "zkvm/claim/receipt_claim.h"
#include "zkvm/codec/rpc_bytes.h"
#include "zkvm/host/server/exec/executor_env.h"
#include "zkvm/host/server/exec/keccak_request.h"
#include "zkvm/host/server/exec/posix_io.h"
#include "zkvm/host/server/exec/shared_cell.h"

namespace ornix {

// The syscalls that keep metrics, in the order of their entries.
enum class SyscallKind : uint32_t { KeccakPermute = 0, KeccakProve, Read, VerifyIntegrity, VerifyIntegrity2, Write };
inline constexpr size_t SYSCALL_KIND_COUNT = 6;

struct SyscallMetric {
  uint64_t count = 0;
  uint64_t size = 0;
  bool operator==(const SyscallMetric&) const = default;
};
using SyscallMetrics = std::array<SyscallMetric, SYSCALL_KIND_COUNT>;

// An assumption the guest relied on, with the entry of the environment's assumptions that
// backed it (or the unresolved assumption itself).
struct AssumptionUsage {
  Assumption assumption;
  AssumptionReceipt receipt;
  bool operator==(const AssumptionUsage&) const = default;
};

// Read by the segment thread while the handlers add to it, hence the mutex.
struct UsedAssumptions {
  std::mutex mu;
  std::vector<AssumptionUsage> list;  // latest usage first
};

struct SessionSyscallState final : rv32im::SyscallTableState {
  SharedCell<PosixIoTable> posix_io;
  SharedCell<std::vector<AssumptionReceipt>> assumptions;
  std::shared_ptr<UsedAssumptions> used_assumptions = std::make_shared<UsedAssumptions>();
  SharedCell<std::vector<ProveKeccakRequest>> pending_keccak_requests =
      SharedCell<std::vector<ProveKeccakRequest>>::make();
  SharedCell<SyscallMetrics> metrics = SharedCell<SyscallMetrics>::make();
  SharedCell<CoprocessorCallback> coprocessor;  // empty when the environment has none
};

// The state behind a handler's context; a table without it is a broken invariant.
SessionSyscallState& session_state(const rv32im::SyscallContext& context);

// Counts one successful call of `kind` that moved `size`.
void count_syscall(SessionSyscallState& state, SyscallKind kind, uint64_t size);

// The names under which the handlers are registered.
namespace syscall_name {
inline constexpr std::string_view kPrefix = "ornix_zkvm_platform::syscall::nr::";
inline constexpr std::string_view ARGC = "ornix_zkvm_platform::syscall::nr::SYS_ARGC";
inline constexpr std::string_view ARGV = "ornix_zkvm_platform::syscall::nr::SYS_ARGV";
inline constexpr std::string_view CYCLE_COUNT = "ornix_zkvm_platform::syscall::nr::SYS_CYCLE_COUNT";
inline constexpr std::string_view GETENV = "ornix_zkvm_platform::syscall::nr::SYS_GETENV";
inline constexpr std::string_view KECCAK = "ornix_zkvm_platform::syscall::nr::SYS_KECCAK";
inline constexpr std::string_view LOG = "ornix_zkvm_platform::syscall::nr::SYS_LOG";
inline constexpr std::string_view PANIC = "ornix_zkvm_platform::syscall::nr::SYS_PANIC";
inline constexpr std::string_view PIPE = "ornix_zkvm_platform::syscall::nr::SYS_PIPE";
inline constexpr std::string_view RANDOM = "ornix_zkvm_platform::syscall::nr::SYS_RANDOM";
inline constexpr std::string_view READ = "ornix_zkvm_platform::syscall::nr::SYS_READ";
inline constexpr std::string_view VERIFY_INTEGRITY = "ornix_zkvm_platform::syscall::nr::SYS_VERIFY_INTEGRITY";
inline constexpr std::string_view VERIFY_INTEGRITY2 = "ornix_zkvm_platform::syscall::nr::SYS_VERIFY_INTEGRITY2";
inline constexpr std::string_view WRITE = "ornix_zkvm_platform::syscall::nr::SYS_WRITE";
}  // namespace syscall_name

// The Keccak proof po2 when the environment sets none, and the states one batch holds.
inline constexpr uint32_t DEFAULT_KECCAK_PO2 = 17;
inline constexpr uint64_t keccak_batch_capacity(uint32_t po2) { return (uint64_t{1} << po2) / 200; }

// The handlers, one factory each (handler state as registration gives it).
std::shared_ptr<rv32im::Syscall> make_sys_argc(std::vector<std::string> args);
std::shared_ptr<rv32im::Syscall> make_sys_argv(std::vector<std::string> args);
std::shared_ptr<rv32im::Syscall> make_sys_cycle_count();
std::shared_ptr<rv32im::Syscall> make_sys_getenv(std::map<std::string, std::string> vars);
std::shared_ptr<rv32im::Syscall> make_sys_keccak(uint32_t po2);
std::shared_ptr<rv32im::Syscall> make_sys_log();
std::shared_ptr<rv32im::Syscall> make_sys_panic();
std::shared_ptr<rv32im::Syscall> make_sys_pipe();
std::shared_ptr<rv32im::Syscall> make_sys_random();
std::shared_ptr<rv32im::Syscall> make_sys_read();
std::shared_ptr<rv32im::Syscall> make_sys_verify_integrity();
std::shared_ptr<rv32im::Syscall> make_sys_verify_integrity2();
std::shared_ptr<rv32im::Syscall> make_sys_write();
std::shared_ptr<rv32im::Syscall> make_slice_io(SharedCell<SliceIoHandler> handler);

// The run's table: the thirteen named syscalls, then one per slice-I/O channel in name order
// (a channel named like a syscall replaces it), with the state that shares the environment's
// descriptors, assumptions and coprocessor.
rv32im::SyscallTable build_syscall_table(const ExecutorEnv& env);

}  // namespace ornix
