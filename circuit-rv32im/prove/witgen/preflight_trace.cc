/*
 * Turns the raw preflight records into their final form in two passes. resolve_transactions walks
 * the transaction list once, closing each address's chain against that address's last cycle and
 * counting every gap between accesses into the cycles' cycle_table_counts. fill_poseidon2_folds
 * then walks the accelerator records in cycle order and threads one running extension value
 * through the Poseidon2 records. The fold pass reads each cycle's txn_cursor and the resolved
 * transactions, so it runs after the first pass.
 */
#include "circuit-rv32im/prove/witgen/preflight_trace.h"

#include <optional>
#include <string>

#include "circuit-rv32im/execute/memory_map.h"
#include "circuit-rv32im/prove/witgen/paged_map.h"
#include "common/fatal.h"
#include "core/fp_ext.h"

namespace ornix::rv32im {

namespace {

Error condition_failed(const char* condition, const MemoryTransaction& t) {
  return Error(std::string("Condition failed: `") + condition + "` (" + std::to_string(t.cycle) +
               " vs " + std::to_string(t.prev_cycle) + ")");
}

// A signed 32-bit integer as a field element.
Fp field_of(int64_t v) { return v < 0 ? Fp(static_cast<uint32_t>(v + Fp::kP)) : Fp(static_cast<uint32_t>(v)); }

}  // namespace

Status resolve_transactions(std::vector<MemoryTransaction>& txns, std::vector<PreflightCycle>& cycles,
                            const PagedMap& last_cycles, const PagedMap& initial_words) {
  for (MemoryTransaction& t : txns) {
    const std::optional<uint32_t> last = last_cycles.lookup(t.addr);
    ORNIX_CHECK(last.has_value(), "resolve_transactions: an address without its last cycle");
    // A chain's first access has no predecessor in the segment, so it takes the address's last
    // cycle, which closes the chain into a loop, and it adds no gap count.
    if (t.prev_cycle == NO_PREVIOUS_CYCLE) {
      t.prev_cycle = *last;
    } else {
      if (t.cycle == t.prev_cycle) return condition_failed("txn.cycle != txn.prev_cycle", t);
      // A later access recorded before an earlier one (possible only after a trap) would
      // index the cycle table out of its range: the segment cannot be proved.
      if (t.cycle < t.prev_cycle)
        return condition_failed("txn.cycle > txn.prev_cycle", t)
            .with_context("memory transactions out of order at word address " + hex_word_addr(t.addr));
      // Gaps are counted in transaction-cycle units minus one. For example, a read at cycle 10
      // (index 5, phase 0) after a write at cycle 7 (index 3, phase 1) gives d = 2, which bumps
      // cycles[1].cycle_table_counts[0].
      const uint32_t d = t.cycle - t.prev_cycle - 1;
      if (d / 2 >= cycles.size())
        return Error("memory transaction gap beyond the trace at word address " + hex_word_addr(t.addr));
      cycles[d / 2].cycle_table_counts[d & 1] += 1;
    }
    // The access whose cycle equals the address's last cycle takes the address's initial word, or
    // 0 when initial_words has none.
    if (t.cycle == *last) t.word = initial_words.lookup(t.addr).value_or(0);
  }
  return {};
}

void fill_poseidon2_folds(PreflightResult& result) {
  const std::array<Fp, 4>& r = result.random_words;
  const FpExt x(r[0], r[1], r[2], r[3]);
  // A state-18 cycle needs sixteen powers for its terms plus x^16 itself for the shift, so the
  // indexes run from 0 to 16.
  std::array<FpExt, 17> powers;
  powers[0] = FpExt::one();
  for (size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * x;

  const std::vector<PreflightCycle>& cycles = result.cycles;
  const std::vector<MemoryTransaction>& txns = result.txns;
  AcceleratorRecords& records = result.accelerator_records;
  FpExt acc;
  for (size_t i = 0; i < records.size(); ++i) {
    Poseidon2Record* rec = records.poseidon2(i);
    if (rec == nullptr) continue;
    // This check comes before the state test, so every Poseidon2 record needs a following cycle,
    // not only those in state 18.
    ORNIX_CHECK(i + 1 < cycles.size(), "fill_poseidon2_folds: a Poseidon2 record without its next cycle");
    // This inverts state_major and state_minor: major 9 with minor 2 gives s = 72 + 2 - 56 = 18.
    const int s = 8 * cycles[i].major + cycles[i].minor - 56;
    auto store = [&] {
      for (size_t k = 0; k < 4; ++k) rec->check_value[k] = acc[k].raw();
    };
    if (s == 18) {
      // Multiplying by x^16 lifts the earlier terms above the at most 16 slots, x^0 to x^15, that
      // this cycle's eight transactions can fill.
      acc *= powers[16];
      const uint32_t begin = cycles[i].txn_cursor;
      const uint32_t end = cycles[i + 1].txn_cursor;
      ORNIX_CHECK(begin <= end && end <= txns.size(), "fill_poseidon2_folds: transactions beyond the list");
      ORNIX_CHECK(end - begin <= 8, "fill_poseidon2_folds: more than eight loads in one cycle");
      for (uint32_t j = 0; j < end - begin; ++j) {
        const MemoryTransaction& t = txns[begin + j];
        Fp a, b;
        switch (rec->paging_kind) {
          // Kind 0 folds a constant 1 into b. Page-in records use kind 1, the signed cycle gap.
          // Page-out records use kind 2, the signed change of each 16-bit half: 0x00010005 after
          // 0x00010003 gives a = 2 and b = 0.
          case 0:
            b = Fp::one();
            break;
          case 1:
            b = field_of(static_cast<int32_t>(t.cycle - t.prev_cycle));
            break;
          case 2:
            a = field_of(int64_t(t.word & 0xFFFF) - int64_t(t.prev_word & 0xFFFF));
            b = field_of(int64_t(t.word >> 16) - int64_t(t.prev_word >> 16));
            break;
          default:
            fatal("fill_poseidon2_folds: invalid transaction fold mode");
        }
        acc += powers[2 * j] * a + powers[2 * j + 1] * b;
      }
      store();
    } else if (s == 24 || s == 25) {
      store();
    } else if ((s >= 0 && s <= 1) || (s >= 4 && s <= 13) || s == 16 || s == 17 ||
               (s >= 21 && s <= 23) || (s >= 32 && s <= 36) || s == 40 || s == 41 || s == 48) {
      // These states start the fold afresh from a default FpExt.
      acc = FpExt();
    } else {
      // Any other state that holds a Poseidon2 record ends the process.
      fatal("fill_poseidon2_folds: a Poseidon2 record in state " + std::to_string(s));
    }
  }
}

}  // namespace ornix::rv32im
