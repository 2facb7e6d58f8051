// The guest machine's address map, privilege modes and host-call numbers.
#pragma once

#include <cstdint>
#include <string>

namespace ornix::rv32im {

inline constexpr uint32_t WORD_SIZE = 4;
inline constexpr uint32_t PAGE_BYTES = 1024;
inline constexpr uint32_t PAGE_WORDS = 256;
inline constexpr uint32_t DIGEST_WORDS = 8;

// Byte addresses of the fixed slots.
inline constexpr uint32_t USER_START_ADDR = 0x00010000;     // lowest valid pc
inline constexpr uint32_t KERNEL_START_ADDR = 0xC0000000;   // user mode may not run at or above
inline constexpr uint32_t STACK_TOP = 0xFFF00000;
inline constexpr uint32_t MACHINE_REGS_ADDR = 0xFFFF0000;
inline constexpr uint32_t USER_REGS_ADDR = 0xFFFF0080;
inline constexpr uint32_t MACHINE_ZERO_SINK_ADDR = 0xFFFF0100;  // results written to x0 in machine mode
inline constexpr uint32_t USER_ZERO_SINK_ADDR = 0xFFFF0180;     // results written to x0 in user mode
inline constexpr uint32_t MEPC_ADDR = 0xFFFF0200;
inline constexpr uint32_t SUSPEND_PC_ADDR = 0xFFFF0210;
inline constexpr uint32_t SUSPEND_MODE_ADDR = 0xFFFF0214;
inline constexpr uint32_t GLOBAL_OUTPUT_ADDR = 0xFFFF0240;
inline constexpr uint32_t GLOBAL_INPUT_ADDR = 0xFFFF0260;
inline constexpr uint32_t ECALL_DISPATCH_ADDR = 0xFFFF1000;
inline constexpr uint32_t TRAP_VECTOR_ADDR = 0xFFFF2000;

// Word addresses of the two register windows and the register page.
inline constexpr uint32_t MACHINE_REGS_WORD = MACHINE_REGS_ADDR / WORD_SIZE;  // 0x3FFFC000
inline constexpr uint32_t USER_REGS_WORD = USER_REGS_ADDR / WORD_SIZE;        // 0x3FFFC020
inline constexpr uint32_t REGISTER_PAGE = MACHINE_REGS_ADDR / PAGE_BYTES;     // 0x3FFFC0
inline constexpr uint32_t MAX_WORD_ADDR = 0x3FFFFFFF;

// Valid trap and ecall handler addresses lie in kernel memory below the last 16 MiB.
inline constexpr uint32_t HANDLER_END_ADDR = 0xFF000000;
inline constexpr bool is_valid_handler(uint32_t addr) {
  return (addr & 3) == 0 && addr >= KERNEL_START_ADDR && addr < HANDLER_END_ADDR;
}

inline constexpr uint32_t USER_MODE = 0;
inline constexpr uint32_t MACHINE_MODE = 1;

// Machine host-call numbers, taken from a7.
inline constexpr uint32_t HOST_ECALL_TERMINATE = 0;
inline constexpr uint32_t HOST_ECALL_READ = 1;
inline constexpr uint32_t HOST_ECALL_WRITE = 2;
inline constexpr uint32_t HOST_ECALL_POSEIDON2 = 3;
inline constexpr uint32_t HOST_ECALL_SHA = 4;
inline constexpr uint32_t HOST_ECALL_BIGINT = 5;

// Register numbers of the calling convention.
inline constexpr uint32_t REG_T0 = 5;
inline constexpr uint32_t REG_A0 = 10;
inline constexpr uint32_t REG_A1 = 11;
inline constexpr uint32_t REG_A2 = 12;
inline constexpr uint32_t REG_A3 = 13;
inline constexpr uint32_t REG_A4 = 14;
inline constexpr uint32_t REG_A5 = 15;
inline constexpr uint32_t REG_A7 = 17;

// "0x" and eight lower-case hexadecimal digits: how byte addresses appear in messages.
std::string hex_addr(uint32_t value);
// "$0x" and eight digits: how word addresses appear in messages.
std::string hex_word_addr(uint32_t word_addr);
// "{} is an invalid guest address"
std::string invalid_guest_address(uint32_t addr);

}  // namespace ornix::rv32im
