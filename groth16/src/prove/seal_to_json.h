// "input.json" of the prover container: the seal's elements as decimal texts under "iop".
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/error.h"

namespace ornix::groth16 {

// The rendering of exactly 55,667 seal words; any other count, and a digest element not below
// the BN254 scalar modulus r, are refused.
Result<std::string> seal_to_json(std::span<const uint32_t> words);

// Eight words, word 0 least significant, as one decimal integer.
std::string digest_to_decimal(std::span<const uint32_t, 8> words);

// A word taken as a BabyBear value in Montgomery form, as the decimal of its canonical value.
std::string word_to_decimal(uint32_t word);

}  // namespace ornix::groth16
