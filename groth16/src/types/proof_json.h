// The prover container's "proof.json": the proof points as decimal (or "0x") texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace ornix::groth16 {

struct ProofJson {
  std::vector<std::string> pi_a;               // x, y; further entries ignored
  std::vector<std::vector<std::string>> pi_b;  // rows x, y, each c0 first; further rows ignored
  std::vector<std::string> pi_c;
  std::optional<std::string> protocol;  // read and not used
  std::optional<std::string> curve;     // read and not used

  // An object with these keys in any order (others skipped), or an array of the five values in
  // field order. Errors carry the reader's text with its line and column.
  static Result<ProofJson> from_json_text(std::string_view text);

  bool operator==(const ProofJson&) const = default;
};

}  // namespace ornix::groth16
