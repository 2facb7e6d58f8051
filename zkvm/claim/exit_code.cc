/*
 * Maps each exit kind to the (system, user) word pair used in digests and recursion words, reads
 * pairs back into kinds, and renders each kind as text for debugging.
 */
#include "zkvm/claim/exit_code.h"

namespace ornix {

std::pair<uint32_t, uint32_t> ExitCode::to_words() const {
  switch (kind) {
    case Kind::Halted: return {0, user};
    case Kind::Paused: return {1, user};
    case Kind::SystemSplit: return {2, 0};
    case Kind::SessionLimit: return {2, 2};
  }
  // Reached only for a kind value outside the four enumerators, since every case above returns.
  return {2, 0};
}

Expected<ExitCode, InvalidExitCodeError> ExitCode::from_words(uint32_t system, uint32_t user) {
  switch (system) {
    case 0: return halted(user);
    case 1: return paused(user);
    case 2: return system_split();
    default: return InvalidExitCodeError{system, user};
  }
}

std::string ExitCode::debug_string() const {
  switch (kind) {
    case Kind::Halted: return "Halted(" + std::to_string(user) + ")";
    case Kind::Paused: return "Paused(" + std::to_string(user) + ")";
    case Kind::SystemSplit: return "SystemSplit";
    case Kind::SessionLimit: return "SessionLimit";
  }
  return "SystemSplit";
}

}  // namespace ornix
