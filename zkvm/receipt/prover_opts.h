// The options a prover runs with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/digest.h"

namespace ornix {

// The form the prover returns.
enum class ReceiptKind : uint8_t { Composite = 0, Succinct = 1, Groth16 = 2 };

struct ProverOpts {
  std::string hashfn = "poseidon2";
  bool extra_flag = false;  // carried unchanged by the protobuf form; read by nothing here
  ReceiptKind receipt_kind = ReceiptKind::Composite;
  std::vector<Digest> control_ids;  // the allowed recursion control ids, in their fixed order
  uint32_t max_segment_po2 = 22;
  bool dev_mode = false;
  // The remote prover checks a downloaded receipt for integrity alone (not against the image id).
  bool verify_integrity_only = false;

  // Composite receipts with the built-in control ids; dev mode read from the environment now.
  static ProverOpts default_opts();
  // The same, returning succinct receipts.
  static ProverOpts succinct();

  bool operator==(const ProverOpts&) const = default;
};

}  // namespace ornix
