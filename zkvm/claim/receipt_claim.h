// The claim types: what a receipt states about a run or a segment.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "binfmt/system_state.h"
#include "core/digest.h"
#include "zkvm/claim/exit_code.h"
#include "zkvm/claim/maybe_pruned.h"

namespace ornix {

// A claim the run relied on, to be proven under the recursion control root `control_root`.
struct Assumption {
  Digest claim;
  Digest control_root;

  std::string debug_string() const;  // "Assumption { claim: Digest(..), control_root: Digest(..) }"
  bool operator==(const Assumption&) const = default;
};

struct Assumptions {
  std::vector<MaybePruned<Assumption>> entries;
  bool operator==(const Assumptions&) const = default;
};

struct Output {
  MaybePruned<std::vector<uint8_t>> journal;
  MaybePruned<Assumptions> assumptions;
  bool operator==(const Output&) const = default;
};

struct ReceiptClaim {
  MaybePruned<SystemState> pre;
  MaybePruned<SystemState> post;
  ExitCode exit_code;
  MaybePruned<std::optional<ClaimInput>> input;  // in practice absent or pruned
  MaybePruned<std::optional<Output>> output;

  bool operator==(const ReceiptClaim&) const = default;
};

// Shorthands for the optional parts.
inline MaybePruned<std::optional<ClaimInput>> absent_input() {
  return MaybePruned<std::optional<ClaimInput>>::from_value(std::nullopt);
}
inline MaybePruned<std::optional<Output>> absent_output() {
  return MaybePruned<std::optional<Output>>::from_value(std::nullopt);
}
inline MaybePruned<std::optional<Output>> present_output(Output output) {
  return MaybePruned<std::optional<Output>>::from_value(std::optional<Output>(std::move(output)));
}

}  // namespace ornix
