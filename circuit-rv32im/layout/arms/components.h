// Layout descriptions of the components that several arms share, in declaration order.
#pragma once

#include <string>

#include "circuit-rv32im/layout/builder/node.h"

namespace ornix::rv32im::layout {

Node is_zero(std::string name);
Node normalize_u32(std::string name);
Node addr_decompose(std::string name);
Node addr_decompose_bits(std::string name);
Node split_word(std::string name);
Node decoder(std::string name);
Node get_sign_u32(std::string name);
Node less_than_u32(std::string name);
Node signed_less_than_u32(std::string name);
Node equal_u32(std::string name);
Node bitwise(std::string name);
Node top_bit(std::string name);
Node fake_twit_bits(std::string name);  // also FakeTwitReg
Node dyn_po2(std::string name);
Node expand_u32(std::string name);
Node split_total(std::string name);
Node multiply_accumulate(std::string name);  // also MultiplyU32
Node do_div(std::string name);
Node do_cycle_table(std::string name);
Node decompose_low2(std::string name);
Node one_hot(std::string name, uint32_t n);
Node memory_read(std::string name);  // also the layout of MemoryWrite and MemoryUpdate
Node decode_inst(std::string name);
Node read_reg(std::string name);
Node read_source_regs(std::string name);
Node instruction_input(std::string name);  // MiscInput, MulInput, DivInput
Node mem_load_input(std::string name);
Node mem_store_input(std::string name);
Node write_rd(std::string name);
Node normalize_and_write_rd(std::string name);

// The accelerator state records on their stated columns from 29, which every step of the
// accelerator writes and the next row reads back: 35 registers and an extension register
// (Poseidon2), 7 registers and 96 bit cells (SHA-256).
inline constexpr uint16_t kStateRecordColumn = 29;
inline constexpr uint16_t kPoseidonStateColumns = 39;
inline constexpr uint16_t kShaStateColumns = 103;
Node poseidon_state(std::string name);
Node sha_state(std::string name);

// An arm that fails before it writes anything: only the zero fill of its mux.
Node illegal(std::string name);

}  // namespace ornix::rv32im::layout
