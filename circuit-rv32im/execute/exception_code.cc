/*
 * Turns an exception cause into readable text for error messages. Payloads that are addresses or
 * instruction words print through hex_addr, and reason and dispatch numbers print in decimal.
 */
#include "circuit-rv32im/execute/exception_code.h"

#include "circuit-rv32im/execute/memory_map.h"

namespace ornix::rv32im {

std::string ExceptionCode::debug_string() const {
  switch (kind) {
    case InstructionMisaligned: return "InstructionMisaligned";
    case InstructionFault: return "InstructionFault";
    case IllegalInstruction:
      return "IllegalInstruction(" + hex_addr(a) + ", " + std::to_string(b) + ")";
    case Breakpoint: return "Breakpoint";
    case LoadAddressMisaligned: return "LoadAddressMisaligned";
    case LoadAccessFault: return "LoadAccessFault(" + hex_addr(a) + ")";
    case StoreAddressMisaligned: return "StoreAddressMisaligned(" + hex_addr(a) + ")";
    case StoreAccessFault: return "StoreAccessFault";
    case InvalidEcallDispatch: return "InvalidEcallDispatch(" + std::to_string(a) + ")";
    case UserEnvCall: return "UserEnvCall(" + hex_addr(a) + ")";
  }
  // A kind outside the listed enumerators falls through the switch, so a kind value of 12 gives
  // "ExceptionCode(12)".
  return "ExceptionCode(" + std::to_string(uint32_t(kind)) + ")";
}

}  // namespace ornix::rv32im
