// The preflight's side of the machine ecalls. The handlers themselves are shared with the
// executor (execute/ecall.h); these are the hooks through which they reach a preflight host:
// it closes every cycle with a record instead of counting it, calls no syscall handler but
// replays the segment's read and write records, and runs the BigInt2 verify program.
//
// A preflight host P supplies, besides the members every host has (ecall_host.h):
//   void push_ecall_cycle(uint8_t state, uint8_t next, uint32_t v0, uint32_t v1, uint32_t v2);
//   void push_poseidon_cycle(uint8_t state, const PoseidonAccelState&);
//   void push_sha_cycle(uint8_t state, const ShaAccelState&);
//   void push_bigint_cycle(uint8_t state, const BigIntAccelState&);  // appends the 16 bytes too
//   Result<uint32_t> load_word_unrecorded(uint32_t w);  // paged, paging region included
//   const std::vector<std::vector<uint8_t>>& segment_read_record(); size_t& read_record_cursor();
//   const std::vector<uint32_t>& segment_write_record(); size_t& write_record_cursor();
// With this header included, ecall_dispatch(P&) is the preflight's ecall. The handlers find
// these hooks by argument-dependent lookup, so P must be declared in ornix::rv32im itself.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <vector>

#include "circuit-rv32im/execute/bigint_accel.h"
#include "circuit-rv32im/execute/ecall.h"
#include "circuit-rv32im/execute/ecall_host.h"
#include "circuit-rv32im/execute/poseidon2_accel.h"
#include "circuit-rv32im/execute/sha_accel.h"
#include "circuit-rv32im/prove/witgen/bigint_verify.h"
#include "common/error.h"

namespace ornix::rv32im {

template <class P>
concept PreflightEcallHost = requires(P& p, uint8_t s, uint32_t v, const PoseidonAccelState& ps,
                                      const ShaAccelState& ss, const BigIntAccelState& bs) {
  p.push_ecall_cycle(s, s, v, v, v);
  p.push_poseidon_cycle(s, ps);
  p.push_sha_cycle(s, ss);
  p.push_bigint_cycle(s, bs);
  { p.load_word_unrecorded(v) } -> std::same_as<Result<uint32_t>>;
  { p.segment_read_record() } -> std::convertible_to<const std::vector<std::vector<uint8_t>>&>;
  { p.read_record_cursor() } -> std::same_as<size_t&>;
  { p.segment_write_record() } -> std::convertible_to<const std::vector<uint32_t>&>;
  { p.write_record_cursor() } -> std::same_as<size_t&>;
};

template <PreflightEcallHost P>
Status close_ecall_cycle(P& p, uint8_t state, uint8_t next, EcallKind /*kind*/, uint32_t v0 = 0,
                         uint32_t v1 = 0, uint32_t v2 = 0) {
  p.push_ecall_cycle(state, next, v0, v1, v2);
  return {};
}

template <PreflightEcallHost P>
void close_poseidon_cycle(P& p, uint8_t state, const PoseidonAccelState& st) {
  p.push_poseidon_cycle(state, st);
}

template <PreflightEcallHost P>
void close_sha_cycle(P& p, uint8_t state, const ShaAccelState& st) {
  p.push_sha_cycle(state, st);
}

// Accelerator stores are recorded writes like any other.
template <PreflightEcallHost P>
Status accel_store(P& p, uint32_t word_addr, uint32_t value) {
  return p.store_word(word_addr, value);
}

template <PreflightEcallHost P>
Result<uint32_t> load_word_unrecorded(P& p, uint32_t word_addr) {
  return p.load_word_unrecorded(word_addr);
}

// The preflight keeps no exit state: its suspend step reads the output words.
template <PreflightEcallHost P>
Status record_terminate(P& /*p*/, uint32_t /*a0*/, uint32_t /*a1*/) {
  return {};
}

// The count the executor recorded for this host write, taken unchanged.
template <PreflightEcallHost P>
Result<uint32_t> host_write_count(P& p, uint32_t /*length*/) {
  const std::vector<uint32_t>& record = p.segment_write_record();
  size_t& cursor = p.write_record_cursor();
  if (cursor >= record.size()) return Error("Invalid segment: unexpected write record");
  return record[cursor++];
}

// The bytes the executor delivered for this host read; a0 is not interpreted.
template <PreflightEcallHost P>
Result<std::vector<uint8_t>> host_read_bytes(P& p, uint32_t /*a0*/, uint32_t /*a1*/, uint32_t a2) {
  const std::vector<std::vector<uint8_t>>& record = p.segment_read_record();
  size_t& cursor = p.read_record_cursor();
  if (cursor >= record.size()) return Error("Invalid segment: unexpected read record");
  if (record[cursor].size() > a2) return Error("Invalid segment: truncated read record");
  return record[cursor++];
}

// The BigInt2 branch: the shared checks, evaluation and page-ins, then the BigIntEcall cycle
// and one BigIntStep cycle per verify instruction up to the first Reset. The executor
// charged verify_len + 1 cycles for the call, so a program that runs longer (at least one
// instruction always runs) cannot match its segment and is stopped there.
template <PreflightEcallHost P>
Status run_bigint2(P& p) {
  ORNIX_ASSIGN_OR_RETURN(BigIntCall call, bigint_prepare(p));
  BigIntVerifier verifier(call.mode, call.verify_pc);
  p.push_bigint_cycle(STATE_BIGINT_ECALL, verifier.record());
  const uint64_t limit = std::max<uint64_t>(call.verify_len, 1);
  for (uint64_t steps = 0; verifier.record().next_cycle_state == STATE_BIGINT_STEP; ++steps) {
    if (steps == limit) return Error("bigint verify program runs past its length");
    ORNIX_TRY(verifier.step(p, call.witness));
  }
  return {};
}

}  // namespace ornix::rv32im
