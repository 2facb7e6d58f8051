/*
 * Turns a kernel's returned error text into a Status and releases the text with free.
 */
#include "circuit-rv32im/prove/hal/kernel_status.h"

#include <cstdlib>
#include <string>

#include "common/utf8.h"

namespace ornix::rv32im {

Status kernel_status(char* text) {
  if (text == nullptr) return {};
  // Copied before the free because the returned error must outlive the kernel's buffer.
  std::string message(text);
  std::free(text);
  if (!is_valid_utf8(message)) return Error("Invalid error msg pointer");
  return Error(std::move(message));
}

}  // namespace ornix::rv32im
