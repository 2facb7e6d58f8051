// SYS_KECCAK: Keccak-f[1600] permutations served by the host, batched for the Keccak prover.
#include <string>

#include "circuit-rv32im/execute/memory_map.h"
#include "zkp/core/hash/keccak.h"
#include "zkvm/host/server/exec/syscall_state.h"

namespace ornix {
namespace {

using rv32im::REG_A3;
using rv32im::REG_A4;
using rv32im::REG_A5;
using rv32im::SyscallContext;
using rv32im::SyscallReply;

// 25 lanes of 64 bits, each passed as two 32-bit words.
constexpr size_t kStateWords = 50;  // 200 bytes

class SysKeccak final : public rv32im::Syscall {
 public:
  // With the default po2 of 17, a batch holds 131072 / 200 = 655 states.
  explicit SysKeccak(uint32_t po2) : po2_(po2), max_states_(keccak_batch_capacity(po2)) {}

  Result<SyscallReply> handle(std::string_view, SyscallContext& ctx, std::span<uint32_t> to_guest) override {
    // A3 selects the operation: 0 permutes one state, 1 proves the batch, and any other value is
    // an error.
    const uint32_t mode = ctx.load_register(REG_A3);
    if (mode == 0) return permute(ctx, to_guest);
    if (mode == 1) return prove(ctx, to_guest);
    return Error("sys_keccak: invalid mode: " + std::to_string(mode));
  }

 private:
  Result<SyscallReply> permute(SyscallContext& ctx, std::span<uint32_t> to_guest) {
    SessionSyscallState& state = session_state(ctx);
    // Once the batch holds max_states_ states, every permute fails until a prove clears it.
    if (batch_.size() >= max_states_) return Error("keccak batch is full, prove must be called");
    // The permuted state fills exactly 50 words; any other buffer is refused before the
    // state joins the batch.
    if (to_guest.size() != kStateWords) return Error("invalid sys_keccak_permute");
    ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> bytes, ctx.load_region(ctx.load_register(REG_A4), 200));
    KeccakState input{};
    for (size_t i = 0; i < 25; ++i)
      for (size_t k = 0; k < 8; ++k) input[i] |= uint64_t{bytes[8 * i + k]} << (8 * k);
    // The batch keeps the state before permutation; the guest gets the permuted one.
    batch_.push_back(input);
    KeccakLanes lanes = input;
    keccak_f1600(lanes);
    for (size_t i = 0; i < 25; ++i) {
      // Each lane goes out low word first, then high word.
      to_guest[2 * i] = static_cast<uint32_t>(lanes[i]);
      to_guest[2 * i + 1] = static_cast<uint32_t>(lanes[i] >> 32);
    }
    count_syscall(state, SyscallKind::KeccakPermute, 0);
    // The first reply value turns 1 on the call that fills the batch, e.g. the 655th permute at
    // po2 17, so the guest can prove before the next permute fails.
    return SyscallReply{batch_.size() >= max_states_ ? 1u : 0u, 0};
  }

  Result<SyscallReply> prove(SyscallContext& ctx, std::span<uint32_t> to_guest) {
    SessionSyscallState& state = session_state(ctx);
    if (!to_guest.empty()) return Error("invalid sys_keccak_prove");
    ORNIX_ASSIGN_OR_RETURN(Digest claim, ctx.load_digest(REG_A4));
    ORNIX_ASSIGN_OR_RETURN(Digest control_root, ctx.load_digest(REG_A5));
    ProveKeccakRequest request{claim, po2_, control_root, batch_};
    // With a coprocessor the request is proved now, under its exclusive borrow; without one it is
    // queued in the shared pending list.
    if (state.coprocessor) {
      auto coprocessor = state.coprocessor.borrow_mut();
      ORNIX_TRY(coprocessor->prove_keccak(request));
    } else {
      state.pending_keccak_requests.borrow_mut()->push_back(std::move(request));
    }
    // The recorded size is 2^po2, e.g. 131072 at po2 17.
    count_syscall(state, SyscallKind::KeccakProve, uint64_t{1} << po2_);
    // The batch is cleared only after the request is handed on; a failed prove returns early and
    // keeps the batch.
    batch_.clear();
    return SyscallReply{0, 0};
  }

  uint32_t po2_;
  uint64_t max_states_;
  std::vector<KeccakState> batch_;
};

}  // namespace

std::shared_ptr<rv32im::Syscall> make_sys_keccak(uint32_t po2) { return std::make_shared<SysKeccak>(po2); }

}  // namespace ornix
