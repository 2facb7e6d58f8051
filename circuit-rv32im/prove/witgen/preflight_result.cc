// The whole preflight of one segment, in trace order: the root and nonce cycles, page-in of
// every page of the partial image through Poseidon2 paging operations, the run, page-out of
// the dirty pages, the root store, the lookup-table cycles, the stop count and the fill.
#include <set>
#include <string>

#include "circuit-rv32im/execute/poseidon2_accel.h"
#include "circuit-rv32im/prove/witgen/preflight.h"
#include "circuit-rv32im/prove/witgen/preflight_ecalls.h"

namespace ornix::rv32im {

namespace {

// Paging phases, carried in the cycles' mode byte and in the records' mode word.
enum PagingPhase : uint32_t {
  NODES_IN = 0,
  PAGES_IN = 1,
  PAGE_IN_DONE = 2,
  PAGES_OUT = 3,
  NODES_OUT = 4,
  PAGE_OUT_DONE = 5,
};
// How the folds read the transactions of the loads.
constexpr uint32_t FOLD_CYCLE_GAP = 1;   // page-in: the cycle gap of each read
constexpr uint32_t FOLD_WORD_DIFF = 2;   // page-out: the change of each word

constexpr uint32_t U8_TABLE_CYCLES = 15;
constexpr uint32_t U16_TABLE_CYCLES = 4096;

Poseidon2Record paging_record(uint32_t output_addr, uint32_t elem_input, uint32_t compare_output,
                              uint32_t fold_mode, uint32_t input_addr, uint32_t blocks, uint32_t phase,
                              uint8_t next_state) {
  Poseidon2Record r;
  r.output_address = output_addr;
  r.element_mode = elem_input;
  r.check_mode = compare_output;
  r.paging_kind = fold_mode;
  r.input_address = input_addr;
  r.blocks_left = blocks;
  r.flow_code = phase;
  r.next_cycle_state = next_state;
  return r;
}

// The first word of the 16 that hold the digests of node n's children (2n + 1, then 2n).
constexpr uint32_t children_word(uint32_t n) { return 0x43FFFFF8 - 16 * n; }

Poseidon2Record node_in(uint32_t n) {
  return paging_record(node_digest_word(n), 1, 1, FOLD_CYCLE_GAP, children_word(n), 1, NODES_IN, P2_PAGING);
}
Poseidon2Record page_in(uint32_t p) {
  return paging_record(node_digest_word(MERKLE_LEAF_BASE + p), 0, 1, FOLD_CYCLE_GAP, PAGE_WORDS * p, 32,
                       PAGES_IN, P2_PAGING);
}
Poseidon2Record page_out(uint32_t p) {
  return paging_record(node_digest_word(MERKLE_LEAF_BASE + p), 0, 0, FOLD_WORD_DIFF, PAGE_WORDS * p, 32,
                       PAGES_OUT, P2_PAGING);
}
Poseidon2Record node_out(uint32_t n) {
  return paging_record(node_digest_word(n), 1, 0, FOLD_WORD_DIFF, children_word(n), 1, NODES_OUT, P2_PAGING);
}

// Every proper ancestor of the pages' leaves, the root included.
std::set<uint32_t> ancestors(const std::set<uint32_t>& pages) {
  std::set<uint32_t> nodes;
  for (uint32_t p : pages)
    for (uint32_t n = (MERKLE_LEAF_BASE + p) >> 1; n >= 1 && nodes.insert(n).second; n >>= 1) {
    }
  return nodes;
}

// The eight words of the root digest, read in the current cycle.
Status read_root(Preflight& pf) {
  for (uint32_t k = 0; k < DIGEST_WORDS; ++k) ORNIX_TRY(pf.load_word(node_digest_word(1) + k));
  return {};
}

Status check_segment(const PreflightSegment& segment) {
  if (segment.po2 < MIN_SEGMENT_PO2 || segment.po2 > MAX_SEGMENT_PO2)
    return Error("Invalid segment po2 " + std::to_string(segment.po2) + ": the RV32IM preflight takes " +
                 std::to_string(MIN_SEGMENT_PO2) + " to " + std::to_string(MAX_SEGMENT_PO2));
  if (!segment.partial_image.pages().contains(REGISTER_PAGE))
    return Error("Invalid segment: the partial image lacks the register page");
  for (const auto& [p, page] : segment.partial_image.pages())
    if (p >= PAGE_COUNT || !page) return Error("Invalid segment: bad page " + std::to_string(p));
  for (const auto& [n, digest] : segment.partial_image.digests())
    if (n == 0 || n >= 2 * MERKLE_LEAF_BASE) return Error("Invalid segment: bad node " + std::to_string(n));
  return {};
}

}  // namespace

Result<PreflightResult> preflight_result_new(const PreflightSegment& segment,
                                             const std::array<Fp, 4>& random_words) {
  ORNIX_TRY(check_segment(segment));
  const size_t n = size_t{1} << segment.po2;
  Preflight pf(segment, random_words, n);
  pf.cycles.reserve(n);
  pf.accelerator_records.reserve(n);
  // An instruction logs three to five transactions: room for four per cycle up front spares
  // the copies of a growing list (only the part written is ever touched).
  pf.txns.reserve(4 * n);

  // The nonce words, then the root that the page-in checks descend from.
  for (uint32_t j = 0; j < 8; ++j) ORNIX_TRY(pf.load_word(NONCE_WORD + j));
  pf.push_control_cycle(CONTROL_LOAD_ROOT_AND_NONCE, 0, MAJOR_CONTROL, CONTROL_LOAD_ROOT_AND_NONCE);
  ORNIX_TRY(read_root(pf));
  pf.push_control_cycle(P2_ENTRY, 0, MAJOR_CONTROL, CONTROL_LOAD_ROOT_AND_NONCE);

  // Page-in: nodes from the root down, then the pages.
  std::set<uint32_t> pages_in;
  for (const auto& [p, page] : segment.partial_image.pages()) pages_in.insert(p);
  pf.push_poseidon_cycle(P2_ENTRY, paging_record(NONCE_WORD, 1, 1, FOLD_CYCLE_GAP, 0, 0, NODES_IN, P2_PAGING));
  for (uint32_t node : ancestors(pages_in)) {
    Poseidon2Record r = node_in(node);
    ORNIX_TRY(poseidon2_accel_run(pf, r, P2_PAGING));
  }
  pf.set_mode(PAGES_IN);
  for (uint32_t p : pages_in) {
    Poseidon2Record r = page_in(p);
    ORNIX_TRY(poseidon2_accel_run(pf, r, P2_PAGING));
  }
  pf.set_mode(PAGE_IN_DONE);
  pf.push_poseidon_cycle(P2_PAGING, paging_record(PAGING_SPACE_WORD, 0, 0, 0, 0, 0, PAGE_IN_DONE, CONTROL_RESUME));
  pf.set_segment_cycle(0);

  ORNIX_TRY(pf.run());

  // Page-out: the dirty pages from the top down, then their nodes from the leaves up.
  std::set<uint32_t> pages_out;
  for (uint32_t node : pf.memory().touched_nodes())
    if (node >= MERKLE_LEAF_BASE && pf.memory().node_dirty(node)) pages_out.insert(node - MERKLE_LEAF_BASE);
  (void)pf.memory().commit();
  pf.push_poseidon_cycle(P2_ENTRY, paging_record(PAGING_SPACE_WORD, 1, 1, FOLD_CYCLE_GAP, 0, 0, PAGES_OUT, P2_PAGING));
  for (auto it = pages_out.rbegin(); it != pages_out.rend(); ++it) {
    Poseidon2Record r = page_out(*it);
    ORNIX_TRY(poseidon2_accel_run(pf, r, P2_PAGING));
  }
  pf.set_mode(NODES_OUT);
  const std::set<uint32_t> nodes_out = ancestors(pages_out);
  for (auto it = nodes_out.rbegin(); it != nodes_out.rend(); ++it) {
    Poseidon2Record r = node_out(*it);
    ORNIX_TRY(poseidon2_accel_run(pf, r, P2_PAGING));
  }
  pf.set_mode(PAGE_OUT_DONE);
  pf.push_poseidon_cycle(P2_PAGING, paging_record(NONCE_WORD, 0, 0, 0, 0, 0, PAGE_OUT_DONE, CONTROL_STORE_ROOT));
  pf.set_mode(0);

  ORNIX_TRY(read_root(pf));
  pf.push_control_cycle(CONTROL_TABLE, 0, MAJOR_CONTROL, CONTROL_STORE_ROOT);

  // The lookup tables: u8 entries 16 at a time (none at offset 0), u16 entries likewise.
  pf.table_split_cycle = static_cast<uint32_t>(pf.cycles.size());
  for (uint32_t i = 1; i <= U8_TABLE_CYCLES; ++i) pf.push_control_cycle(CONTROL_TABLE, 16 * i, MAJOR_CONTROL, CONTROL_TABLE);
  pf.set_mode(1);
  for (uint32_t i = 0; i < U16_TABLE_CYCLES; ++i) pf.push_control_cycle(CONTROL_TABLE, 16 * i, MAJOR_CONTROL, CONTROL_TABLE);
  pf.set_mode(0);
  pf.push_control_cycle(CONTROL_DONE, 0, MAJOR_CONTROL, CONTROL_TABLE);

  // A segment that was cut (no terminate state) must reach its stop cycle.
  if (!segment.terminate_state) {
    const uint32_t length = static_cast<uint32_t>(pf.cycles.size());
    if (length < segment.stop_cycle) return Error("Stopping segment too early");
    const uint32_t d = length - segment.stop_cycle;
    pf.cycles[d / 2].cycle_table_counts[d & 1] += 1;
  }

  pf.set_mode(1);
  pf.push_control_cycle(CONTROL_DONE, 0, MAJOR_CONTROL, CONTROL_DONE);
  if (pf.cycles.size() > n)
    return Error("Segment does not fit 2^" + std::to_string(segment.po2) + " cycles: its trace has " +
                 std::to_string(pf.cycles.size()));
  while (pf.cycles.size() < n) pf.push_control_cycle(CONTROL_DONE, 0, MAJOR_CONTROL, CONTROL_DONE);

  ORNIX_TRY(resolve_transactions(pf.txns, pf.cycles, pf.last_cycles, pf.initial_words));
  PreflightResult result;
  result.cycles = std::move(pf.cycles);
  result.txns = std::move(pf.txns);
  result.bigint_bytes = std::move(pf.bigint_bytes);
  result.accelerator_records = std::move(pf.accelerator_records);
  result.random_words = random_words;
  result.table_split_cycle = pf.table_split_cycle;
  fill_poseidon2_folds(result);
  return result;
}

}  // namespace ornix::rv32im
