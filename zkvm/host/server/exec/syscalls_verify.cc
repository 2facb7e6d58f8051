// SYS_VERIFY_INTEGRITY and SYS_VERIFY_INTEGRITY2: the assumptions a guest relies on.
#include <string>

#include "circuit-rv32im/execute/memory_map.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/receipt/succinct_seal_check.h"
#include "zkvm/host/server/exec/syscall_state.h"

namespace ornix {
namespace {

using rv32im::REG_A3;
using rv32im::SyscallContext;
using rv32im::SyscallReply;

// The 64 bytes at a3: the claim digest, then the control root.
Result<Assumption> load_assumption(SyscallContext& ctx) {
  ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> bytes, ctx.load_region(ctx.load_register(REG_A3), 64));
  return Assumption{Digest::from_bytes(std::span<const uint8_t, 32>(bytes.data(), 32)),
                    Digest::from_bytes(std::span<const uint8_t, 32>(bytes.data() + 32, 32))};
}

// Whether the entry backs the assumption (claim c under control root r).
Result<bool> backs(const AssumptionReceipt& entry, const Assumption& a) {
  // An unresolved entry backs the request when the claims match and either the requested control
  // root is zero, which accepts any root, or the two roots are equal.
  if (const auto* unresolved = std::get_if<Assumption>(&entry.entry)) {
    if (unresolved->claim != a.claim) return false;
    return a.control_root == Digest::zero() || unresolved->control_root == a.control_root;
  }
  // Otherwise the entry holds an inner receipt. A claim digest that cannot be read is an error
  // that ends the whole search, not a mismatch.
  const InnerReceipt<Unknown>& inner = std::get<InnerReceipt<Unknown>>(entry.entry);
  VerifyResult<Digest> claim = inner_claim_digest(inner);
  if (!claim.ok())
    return Error(claim.error().message()).with_context("failed to access claim digest on cached assumption");
  if (claim.value() != a.claim) return false;
  if (a.control_root == Digest::zero()) return true;
  // With a non-zero requested root, only a succinct inner receipt can match, through its computed
  // control root; any other kind returns false.
  if (const auto* succinct = inner.succinct_if()) {
    ORNIX_ASSIGN_OR_RETURN(Digest root, control_root(*succinct));
    return root == a.control_root;
  }
  return false;
}

// Inserts at the front under the mutex, so the list is newest first; the executor moves it into
// the Session after the run.
void record_usage(SessionSyscallState& state, AssumptionUsage usage) {
  std::lock_guard lock(state.used_assumptions->mu);
  auto& list = state.used_assumptions->list;
  list.insert(list.begin(), std::move(usage));
}

class SysVerifyIntegrity final : public rv32im::Syscall {
 public:
  Result<SyscallReply> handle(std::string_view, SyscallContext& ctx, std::span<uint32_t> to_guest) override {
    if (!to_guest.empty()) return Error("invalid sys_verify call");
    SessionSyscallState& state = session_state(ctx);
    ORNIX_ASSIGN_OR_RETURN(Assumption a, load_assumption(ctx));
    std::optional<AssumptionReceipt> match;
    {
      auto entries = state.assumptions.borrow();
      // The first backing entry in table order wins. It is copied out, so the borrow ends before
      // the usage is recorded.
      for (const AssumptionReceipt& entry : *entries) {
        ORNIX_ASSIGN_OR_RETURN(bool ok, backs(entry, a));
        if (ok) {
          match = entry;
          break;
        }
      }
    }
    if (!match)
      return Error("sys_verify_integrity: no receipt found to resolve assumption: claim digest " +
                   a.claim.to_hex() + ", control root " + a.control_root.to_hex());
    record_usage(state, AssumptionUsage{a, std::move(*match)});
    count_syscall(state, SyscallKind::VerifyIntegrity, 64);
    return SyscallReply{0, 0};
  }
};

class SysVerifyIntegrity2 final : public rv32im::Syscall {
 public:
  Result<SyscallReply> handle(std::string_view, SyscallContext& ctx, std::span<uint32_t> to_guest) override {
    if (!to_guest.empty()) return Error("invalid sys_verify2 call");
    SessionSyscallState& state = session_state(ctx);
    ORNIX_ASSIGN_OR_RETURN(Assumption a, load_assumption(ctx));
    // Adds the assumption as an unresolved entry, so a later SYS_VERIFY_INTEGRITY with the same
    // claim finds it here. The usage records the unresolved assumption as its receipt.
    state.assumptions.borrow_mut()->push_back(AssumptionReceipt{a});
    record_usage(state, AssumptionUsage{a, AssumptionReceipt{a}});
    count_syscall(state, SyscallKind::VerifyIntegrity2, 64);
    return SyscallReply{0, 0};
  }
};

}  // namespace

std::shared_ptr<rv32im::Syscall> make_sys_verify_integrity() { return std::make_shared<SysVerifyIntegrity>(); }
std::shared_ptr<rv32im::Syscall> make_sys_verify_integrity2() { return std::make_shared<SysVerifyIntegrity2>(); }

}  // namespace ornix
