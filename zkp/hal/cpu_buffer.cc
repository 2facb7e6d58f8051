/*
 * Formats the text for out-of-range slice and buffer errors, and ends the process through fatal
 * when a buffer range is bad.
 */
#include "zkp/hal/cpu_buffer.h"

namespace ornix {
namespace {

// std::to_string has no 128-bit overload. The do-while writes "0" for zero.
std::string decimal(unsigned __int128 v) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return s;
}

}  // namespace

std::string slice_error_message(size_t offset, size_t size, size_t length) {
  // The sum is taken in 128 bits so it cannot wrap: offset = SIZE_MAX with size 1 prints 2^64.
  unsigned __int128 end = static_cast<unsigned __int128>(offset) + size;
  return "Attempting to slice [" + std::to_string(offset) + ", " + std::to_string(offset) + " + " +
         std::to_string(size) + " = " + decimal(end) + ") from a slice of length " +
         std::to_string(length);
}

void buffer_range_fatal(const char* name, size_t offset, size_t size, size_t length) {
  fatal(std::string("index out of range: buffer \"") + name + "\" covers [" + std::to_string(offset) +
        ", +" + std::to_string(size) + ") of a storage of length " + std::to_string(length));
}

}  // namespace ornix
