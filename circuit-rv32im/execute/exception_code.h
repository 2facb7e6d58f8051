// The causes of a guest exception; the value indexes the kernel's trap vector.
#pragma once

#include <cstdint>
#include <string>

namespace ornix::rv32im {

struct ExceptionCode {
  enum Kind : uint32_t {
    InstructionMisaligned = 0,
    InstructionFault = 1,
    IllegalInstruction = 2,  // a = instruction word, b = reason number
    Breakpoint = 3,
    LoadAddressMisaligned = 4,
    LoadAccessFault = 5,  // a = byte address
    StoreAddressMisaligned = 6,  // a = byte address
    StoreAccessFault = 7,
    InvalidEcallDispatch = 8,  // a = number
    UserEnvCall = 9,  // a = byte address
  };

  Kind kind = InstructionMisaligned;
  uint32_t a = 0;
  uint32_t b = 0;

  static constexpr ExceptionCode of(Kind k, uint32_t a = 0, uint32_t b = 0) { return {k, a, b}; }
  constexpr uint32_t value() const { return kind; }
  // The variant's name with its payload, e.g. "IllegalInstruction(0x0000000f, 287)".
  std::string debug_string() const;

  bool operator==(const ExceptionCode&) const = default;
};

}  // namespace ornix::rv32im
