/*
 * Builds the texts of the two failures for reads the preflight never recorded and throws each as
 * std::runtime_error, which the row-step runners catch and return as the error.
 */
#include "circuit-recursion/witgen/machine_context.h"

#include <stdexcept>
#include <string>

namespace ornix::recursion {

void fail_unwritten_read(uint32_t address, uint32_t wom_size) {
  throw std::runtime_error("read of unwritten memory at address " + std::to_string(address) + ", beyond the " +
                           std::to_string(wom_size) + " cells the preflight wrote");
}

void fail_input_read(uint32_t index, uint32_t iop_count) {
  throw std::runtime_error("read of input value " + std::to_string(index) + ", beyond the " +
                           std::to_string(iop_count) + " values the preflight read");
}

}  // namespace ornix::recursion
