// How a run or segment ended, and its word pair in digests and recursion words.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "common/expected.h"
#include "zkvm/claim/claim_errors.h"

namespace ornix {

struct ExitCode {
  // Variant indices of both codecs.
  enum class Kind : uint32_t { Halted = 0, Paused = 1, SystemSplit = 2, SessionLimit = 3 };
  static constexpr uint32_t kVariants = 4;

  Kind kind = Kind::Halted;
  uint32_t user = 0;  // the user exit code of Halted and Paused; 0 otherwise

  static ExitCode halted(uint32_t code) { return {Kind::Halted, code}; }
  static ExitCode paused(uint32_t code) { return {Kind::Paused, code}; }
  static ExitCode system_split() { return {Kind::SystemSplit, 0}; }
  static ExitCode session_limit() { return {Kind::SessionLimit, 0}; }

  bool has_user_code() const { return kind == Kind::Halted || kind == Kind::Paused; }

  // (system word, user word). SessionLimit is written (2, 2).
  std::pair<uint32_t, uint32_t> to_words() const;
  // System word 2 reads as SystemSplit whatever the user word; above 2 is refused.
  static Expected<ExitCode, InvalidExitCodeError> from_words(uint32_t system, uint32_t user);

  // "Halted(0)", "Paused(3)", "SystemSplit", "SessionLimit"
  std::string debug_string() const;

  bool operator==(const ExitCode&) const = default;
};

}  // namespace ornix
