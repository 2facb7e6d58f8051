/*
 * Turns one segment's preflight into the inputs of the witness kernels. Rv32imProver::preflight
 * draws four random field words and hands them to preflight_with. preflight_with runs
 * preflight_result_new, lays out the global cells from the segment and those words, and packs each
 * cycle's accelerator record and common columns into an Injector, row by row. The result is moved
 * into the generator only after both builders have read it.
 */
#include "circuit-rv32im/prove/witgen/witness_generator.h"

#include <random>

#include "circuit-rv32im/prove/witgen/preflight.h"
#include "common/fatal.h"

namespace ornix::rv32im {

namespace {

// Word k of `words` as its low half in cell first + 2k and its high half in cell first + 2k + 1.
template <size_t N>
void set_halves(std::array<Fp, global_cell::COUNT>& g, uint32_t first, const std::array<uint32_t, N>& words) {
  for (size_t k = 0; k < N; ++k) {
    // For example, 0x12345678 puts 0x5678 in cell first + 2k and 0x1234 in cell first + 2k + 1.
    g[first + 2 * k] = Fp(words[k] & 0xFFFF);
    g[first + 2 * k + 1] = Fp(words[k] >> 16);
  }
}

// Columns first, first + 1, ... take the bits of `word`, least significant first.
void set_bits(Injector& in, uint32_t row, uint32_t first, uint32_t word) {
  for (uint32_t b = 0; b < 32; ++b) in.set(row, first + b, Fp((word >> b) & 1));
}

// Each record kind has its own column layout. The pointer accessors cannot return null here,
// because each case follows the kind stored for cycle i.
void inject_record(Injector& in, const AcceleratorRecords& records, uint32_t i) {
  using namespace injected_column;
  switch (records.kind(i)) {
    case AcceleratorKind::None:
      break;
    case AcceleratorKind::Ecall: {
      const EcallRecord& r = *records.ecall(i);
      in.set(i, ECALL, Fp(r.word_addr));
      in.set(i, ECALL + 1, Fp(r.byte_offset));
      in.set(i, ECALL + 2, Fp(r.length));
      break;
    }
    case AcceleratorKind::Poseidon2: {
      const Poseidon2Record& r = *records.poseidon2(i);
      // Poseidon2 rows hold six header fields from ACCEL, then the next state, then the tail at
      // columns 36 to 39, the 24 state cells at 40 to 63 and the fold at 64 to 67.
      const uint32_t head[6] = {r.state_present, r.state_address, r.output_address,
                                r.element_mode,  r.check_mode,    r.paging_kind};
      for (uint32_t k = 0; k < 6; ++k) in.set(i, ACCEL + k, Fp(head[k]));
      in.set(i, ACCEL_NEXT_STATE, Fp(r.next_cycle_state));
      const uint32_t tail[4] = {r.substep, r.input_address, r.blocks_left, r.flow_code};
      for (uint32_t k = 0; k < 4; ++k) in.set(i, 36 + k, Fp(tail[k]));
      for (uint32_t k = 0; k < 24; ++k) in.set(i, 40 + k, Fp(r.cells[k]));
      // The fold is an extension element already in Montgomery form.
      for (uint32_t k = 0; k < 4; ++k) in.set(i, 64 + k, Fp::from_raw(r.check_value[k]));
      break;
    }
    case AcceleratorKind::Sha: {
      const ShaRecord& r = *records.sha(i);
      const uint32_t head[6] = {r.state_in_address,        r.state_out_address, r.data_address,
                                r.blocks_left,             r.round_constants_address, r.round};
      for (uint32_t k = 0; k < 6; ++k) in.set(i, ACCEL + k, Fp(head[k]));
      in.set(i, ACCEL_NEXT_STATE, Fp(r.next_cycle_state));
      // The SHA words a, e and w each take 32 one-bit columns: 36 to 67, 68 to 99 and 100 to 131.
      set_bits(in, i, 36, r.a);
      set_bits(in, i, 68, r.e);
      set_bits(in, i, 100, r.w);
      break;
    }
    case AcceleratorKind::BigInt: {
      const BigIntRecord& r = *records.bigint(i);
      in.set(i, ACCEL, Fp(r.is_ecall));
      in.set(i, ACCEL + 1, Fp(r.mode));
      in.set(i, ACCEL + 2, Fp(r.pc));
      in.set(i, ACCEL + 3, Fp(r.poly_op));
      in.set(i, ACCEL + 4, Fp(r.coeff));
      // BigInt rows hold five fields from ACCEL, sixteen data values at columns 34 to 49 and the
      // next state at column 50.
      for (uint32_t k = 0; k < 16; ++k) in.set(i, 34 + k, Fp(r.data[k]));
      in.set(i, 50, Fp(r.next_cycle_state));
      break;
    }
  }
}

}  // namespace

std::array<Fp, global_cell::COUNT> build_global_vec(const PreflightSegment& segment,
                                                    const std::array<Fp, 4>& random_words) {
  std::array<Fp, global_cell::COUNT> g;
  // Any cell that the lines below do not set stays Fp::invalid.
  g.fill(Fp::invalid());
  set_halves(g, global_cell::INPUT_DIGEST, segment.input_digest.words);
  // Only the presence of a terminate state is recorded, as 1 or 0.
  g[global_cell::IS_TERMINATE] = Fp(segment.terminate_state ? 1u : 0u);
  set_halves(g, global_cell::NONCE, nonce_words_of(segment.work_nonce));
  for (uint32_t k = 0; k < 4; ++k) g[global_cell::RANDOM + k] = random_words[k];
  g[global_cell::STOP_CYCLE] = Fp(segment.stop_cycle);
  set_halves(g, global_cell::PRE_ROOT, segment.pre_digest.words);
  return g;
}

Injector build_injector(const PreflightResult& result, uint64_t rows) {
  using namespace injected_column;
  const AcceleratorRecords& records = result.accelerator_records;
  // Each record's row also reads cycles[i], so the records may not outnumber the cycles.
  ORNIX_CHECK(records.size() <= result.cycles.size(), "accelerator record beyond the preflight's cycles");
  Injector in;
  in.rows = rows;
  in.index.reserve(records.size() * COMMON_PAIRS);
  in.values.reserve(records.size() * COMMON_PAIRS);
  in.offsets.reserve(records.size() + 1);
  // Row i receives its accelerator columns first and then the five common ones. end_group is
  // called once per record, after all of row i's values.
  for (uint32_t i = 0; i < records.size(); ++i) {
    inject_record(in, records, i);
    const PreflightCycle& c = result.cycles[i];
    in.set(i, CYCLE, Fp(i));
    in.set(i, PC_LOW, Fp(c.pc & 0xFFFF));
    in.set(i, PC_HIGH, Fp(c.pc >> 16));
    in.set(i, NEXT_STATE, Fp(c.next_state));
    in.set(i, MODE, Fp(c.mode));
    in.end_group();
  }
  return in;
}

Fp random_fp() {
  // Each thread has one generator, seeded once from random_device. The distribution spans 0 to kP
  // - 1, so every draw is a canonical field element.
  static thread_local std::mt19937 gen{std::random_device{}()};
  std::uniform_int_distribution<uint32_t> below_p(0, Fp::kP - 1);
  return Fp(below_p(gen));
}

Result<WitnessGenerator> Rv32imProver::preflight(const PreflightSegment& segment) const {
  std::array<Fp, 4> random_words;
  // preflight_with takes the words as given; this entry point only supplies fresh ones.
  for (Fp& r : random_words) r = random_fp();
  return preflight_with(segment, random_words);
}

Result<WitnessGenerator> Rv32imProver::preflight_with(const PreflightSegment& segment,
                                                      const std::array<Fp, 4>& random_words) const {
  ORNIX_ASSIGN_OR_RETURN(PreflightResult result, preflight_result_new(segment, random_words));
  // The & 63 keeps the shift within a 64-bit value; check_segment already limits po2 to 13 through
  // 24.
  const uint64_t rows = uint64_t{1} << (segment.po2 & 63);
  ORNIX_CHECK(result.cycles.size() <= rows, "cycles <= 1 << segment.po2");
  WitnessGenerator g;
  g.globals = build_global_vec(segment, random_words);
  g.injector = build_injector(result, rows);
  // build_global_vec and build_injector read the segment and the result before this move. Placing
  // them after it would read a moved-from result.
  g.trace = std::move(result);
  g.rows = rows;
  g.po2 = segment.po2;
  return g;
}

}  // namespace ornix::rv32im
