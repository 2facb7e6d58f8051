// What a prover returns: the receipt, an optional work receipt and the run's statistics.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "zkvm/claim/work_claim.h"
#include "zkvm/receipt/receipt.h"

namespace ornix {

// A receipt that carries its claim directly.
template <typename C>
using GenericReceipt = std::variant<SuccinctReceipt<C>, Groth16Receipt<C>, FakeReceipt<C>>;

// What a proving backend reports of a session.
struct SessionStats {
  uint64_t segments = 0;
  uint64_t total_cycles = 0;
  uint64_t user_cycles = 0;
  uint64_t paging_cycles = 0;
  uint64_t reserved_cycles = 0;
  bool operator==(const SessionStats&) const = default;
};

struct ProveInfo {
  Receipt receipt;
  // Present only for succinct and Groth16 results of runs that carry a work job identity (and
  // for the fake results of such runs in dev mode).
  std::optional<GenericReceipt<WorkClaim>> work_receipt;
  SessionStats stats;
};

}  // namespace ornix
