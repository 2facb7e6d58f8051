/*
 * Formats guest addresses for error messages: byte addresses as "0x" and eight hex digits, word
 * addresses with a leading "$".
 */
#include "circuit-rv32im/execute/memory_map.h"

#include <cstdio>

namespace ornix::rv32im {

std::string hex_addr(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", value);
  return buf;
}

std::string hex_word_addr(uint32_t word_addr) { return "$" + hex_addr(word_addr); }

std::string invalid_guest_address(uint32_t addr) {
  return hex_addr(addr) + " is an invalid guest address";
}

}  // namespace ornix::rv32im
