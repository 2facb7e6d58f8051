/*
 * Builds a recursion program's code as a flat vector of rows of kCodeSize field elements.
 * Micro-ops fill the slots of a pending row. That row is written out when it is full, or just
 * before any whole row is pushed, so every macro, Poseidon2 or SHA-256 row first closes the open
 * micro row and program order is kept. Addresses come from one bump counter. Each micro row
 * reserves one address per slot from its write address, so a slot's result cell is that address
 * plus the slot index. finish appends the SET_GLOBAL rows and WOM_FINI and hands over the code.
 */
#include "circuit-recursion/builder/program_builder.h"

#include <string>

#include "common/fatal.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::recursion {
namespace {

Fp u(uint32_t v) { return Fp(v); }
Fp op_word(MicroOp op) { return Fp(static_cast<uint32_t>(op)); }

}  // namespace

ProgramBuilder::ProgramBuilder() {
  // WOM_INIT with all operands and write address zero is the first row of every program.
  push_row(macro_row(kMacroWomInit, 0, 0, 0, 0));
  // One row of unused slots writes zero at addresses 0 to 2, so that the zero cell can be
  // read before the program has written anything else.
  next_addr_ = 0;
  Row zeros{};
  // With the counter reset, this row's write address is 0 and the counter resumes at kMicroSlots.
  zeros[kWriteAddr] = u(allocate(kMicroSlots));
  zeros[kSelMicro] = Fp::one();
  push_row(zeros);
}

uint32_t ProgramBuilder::allocate(uint32_t n) {
  const uint32_t a = next_addr_;
  next_addr_ += n;
  // The counter must stay below the field modulus so that every address fits a canonical field
  // element.
  if (next_addr_ >= Fp::kP) fatal("recursion program addresses exhausted");
  return a;
}

Cell ProgramBuilder::slot(MicroOp op, Fp a, Fp b, Fp c) {
  // A new row opens only when no slots are pending. It reserves kMicroSlots consecutive cells at
  // once, one per slot, even if fewer slots end up filled.
  if (pending_slots_ == 0) {
    pending_ = Row{};
    pending_[kWriteAddr] = u(allocate(kMicroSlots));
    pending_[kSelMicro] = Fp::one();
  }
  // Each slot takes four columns starting here: the op word, then operands a, b and c.
  const size_t col = micro_slot_column(pending_slots_);
  pending_[col] = op_word(op);
  pending_[col + 1] = a;
  pending_[col + 2] = b;
  pending_[col + 3] = c;
  // For example, write address 10 and slot index 2 give result cell 12.
  const Cell out{pending_[kWriteAddr].as_u32() + static_cast<uint32_t>(pending_slots_)};
  // Tracks whether the newest slot is a MIX_RNG; mix_rng reads this before it allows a chained
  // mix.
  last_slot_is_mix_ = op == MicroOp::kMixRng;
  // A full row is written out at once, so the next slot opens a fresh row.
  if (++pending_slots_ == kMicroSlots) flush();
  return out;
}

void ProgramBuilder::flush() {
  // Nothing is pending, so no empty row is emitted.
  if (pending_slots_ == 0) return;
  // Unused slots stay all zero: CONST 0 at their own addresses.
  code_.insert(code_.end(), pending_.begin(), pending_.end());
  pending_slots_ = 0;
}

void ProgramBuilder::push_row(const Row& row) {
  // Pending micro-ops must land before the new row. Clearing the mix flag stops a chained MIX_RNG
  // from following across a non-micro row.
  flush();
  last_slot_is_mix_ = false;
  code_.insert(code_.end(), row.begin(), row.end());
}

ProgramBuilder::Row ProgramBuilder::macro_row(size_t flag, uint32_t a, uint32_t b, uint32_t type,
                                              uint32_t write_addr) {
  // Every macro row has the macro selector, its one flag column and three operands; all other
  // columns stay zero.
  Row r{};
  r[kWriteAddr] = u(write_addr);
  r[kSelMacro] = Fp::one();
  r[flag] = Fp::one();
  r[kMacroOperandA] = u(a);
  r[kMacroOperandB] = u(b);
  r[kMacroOperandType] = u(type);
  return r;
}

Cell ProgramBuilder::konst(Fp c0, Fp c1) { return slot(MicroOp::kConst, c0, c1, Fp()); }
Cell ProgramBuilder::add(Cell a, Cell b) { return slot(MicroOp::kAdd, u(a.addr), u(b.addr), Fp()); }
Cell ProgramBuilder::sub(Cell a, Cell b) { return slot(MicroOp::kSub, u(a.addr), u(b.addr), Fp()); }
Cell ProgramBuilder::mul(Cell a, Cell b) { return slot(MicroOp::kMul, u(a.addr), u(b.addr), Fp()); }
// inv and is_zero share the kInv op; operand b set to one or zero picks inversion or the zero
// test.
Cell ProgramBuilder::inv(Cell a) { return slot(MicroOp::kInv, u(a.addr), Fp::one(), Fp()); }
Cell ProgramBuilder::is_zero(Cell a) { return slot(MicroOp::kInv, u(a.addr), Fp(), Fp()); }
void ProgramBuilder::eq(Cell a, Cell b) { slot(MicroOp::kEq, u(a.addr), u(b.addr), Fp()); }
// An add of a and the zero cell with the third operand at one, unlike plain add, whose third
// operand is zero.
void ProgramBuilder::output(Cell a) { slot(MicroOp::kAdd, u(a.addr), u(kZeroCell.addr), Fp::one()); }
void ProgramBuilder::read_header(uint32_t count, IopLayout layout) {
  slot(MicroOp::kReadIopHeader, u(count), u(static_cast<uint32_t>(layout)), Fp());
}
Cell ProgramBuilder::read_body(bool as_integer) {
  // The third operand picks the integer or the Montgomery reading of the item's words.
  return slot(MicroOp::kReadIopBody, Fp(), Fp(), as_integer ? Fp::one() : Fp());
}
Cell ProgramBuilder::mix_rng(Cell a, Cell b, bool chain) {
  // The chain runs through the slot before: the preflight reads the cell below the write
  // address, the circuit the previous slot's auxiliary cell, so both must be that MIX_RNG.
  if (chain && !last_slot_is_mix_) fatal("a chained MIX_RNG must follow a MIX_RNG directly");
  return slot(MicroOp::kMixRng, u(a.addr), u(b.addr), chain ? Fp::one() : Fp());
}
Cell ProgramBuilder::select(Cell index, Cell start, uint32_t step) {
  return slot(MicroOp::kSelect, u(index.addr), u(start.addr), u(step));
}
Cell ProgramBuilder::extract(Cell a, uint32_t hi, uint32_t lo) {
  return slot(MicroOp::kExtract, u(a.addr), u(hi), u(lo));
}

Cell ProgramBuilder::bit_and_elem(Cell a, Cell b) {
  flush();
  // The macro row's write address is one freshly reserved cell, which holds the result.
  const uint32_t w = allocate(1);
  push_row(macro_row(kMacroBitAndElem, a.addr, b.addr, 0, w));
  return Cell{w};
}

Cell ProgramBuilder::const_block(std::span<const std::array<Fp, 2>> values) {
  flush();
  // The flush makes the first konst open a fresh row whose write address is next_addr_, so the
  // values occupy consecutive cells from here.
  Cell first{next_addr_};
  for (const auto& v : values) konst(v[0], v[1]);
  return first;
}

Cell ProgramBuilder::permute(std::span<const Load> loads, bool out_mont, bool emit_output) {
  flush();
  for (size_t i = 0; i < loads.size(); ++i) {
    const Load& l = loads[i];
    Row r{};
    // Load and round rows carry next_addr_ as their write address without reserving it.
    r[kWriteAddr] = u(next_addr_);
    r[kSelPoseidon2Load] = Fp::one();
    r[kP2DoMont] = l.do_mont ? Fp::one() : Fp();
    r[kP2KeepState] = l.keep_state ? Fp::one() : Fp();
    r[kP2KeepUpperState] = l.keep_upper ? Fp::one() : Fp();
    // Only the last load row sets prepFull.
    r[kP2PrepFull] = i + 1 == loads.size() ? Fp::one() : Fp();
    // The group column is one-hot and names which lane group these kP2LoadWidth addresses feed.
    r[kP2Group0 + l.group] = Fp::one();
    for (size_t j = 0; j < kP2LoadWidth; ++j) r[kP2LoadAddr0 + j] = u(l.addrs[j]);
    push_row(r);
  }
  auto round_row = [&](size_t sel, size_t full_index) {
    Row r{};
    r[kWriteAddr] = u(next_addr_);
    r[sel] = Fp::one();
    if (sel == kSelPoseidon2Full) r[kP2FullSel0 + full_index] = Fp::one();
    push_row(r);
  };
  // The fixed round rows are full 0, full 1, one partial row, then full 2 and full 3.
  round_row(kSelPoseidon2Full, 0);
  round_row(kSelPoseidon2Full, 1);
  round_row(kSelPoseidon2Partial, 0);
  round_row(kSelPoseidon2Full, 2);
  round_row(kSelPoseidon2Full, 3);
  // Without an output row no cells are reserved, and the zero cell stands in as the result.
  if (!emit_output) return kZeroCell;
  // Lanes of group 0 go out to kP2LoadWidth fresh consecutive cells; out_mont picks their form.
  const uint32_t out = allocate(kP2LoadWidth);
  Row r{};
  r[kWriteAddr] = u(out);
  r[kSelPoseidon2Output] = Fp::one();
  r[kP2DoMont] = out_mont ? Fp::one() : Fp();
  r[kP2Group0] = Fp::one();
  push_row(r);
  return Cell{out};
}

namespace {

// The kP2LoadWidth consecutive addresses starting at base, e.g. base 40 gives 40 to 47.
std::array<uint32_t, kP2LoadWidth> run_of(Cell base) {
  std::array<uint32_t, kP2LoadWidth> a;
  for (size_t j = 0; j < kP2LoadWidth; ++j) a[j] = base.addr + static_cast<uint32_t>(j);
  return a;
}

}  // namespace

Cell ProgramBuilder::hash_pair(Cell left, Cell right) {
  // The left digest feeds group 0 and starts a fresh state. The right digest feeds group 1 and
  // keeps that state. Both loads take Montgomery conversion.
  const Load loads[] = {{0, run_of(left), true, false, false}, {1, run_of(right), true, true, false}};
  return permute(loads, true, true);
}

Cell ProgramBuilder::hash_elems(std::span<const Cell> elems) {
  // Overwrite sponge of rate 16: each block replaces lanes 0 to 15 and keeps 16 to 23; a
  // short last block is padded with the zero cell.
  const size_t blocks = elems.empty() ? 1 : (elems.size() + kPoseidon2Rate - 1) / kPoseidon2Rate;
  Cell digest{};
  for (size_t blk = 0; blk < blocks; ++blk) {
    std::array<std::array<uint32_t, kP2LoadWidth>, 2> addrs{};
    for (size_t i = 0; i < kPoseidon2Rate; ++i) {
      const size_t at = blk * kPoseidon2Rate + i;
      // Rate lane i goes to group i / kP2LoadWidth at position i % kP2LoadWidth; lanes past the
      // input read the zero cell.
      addrs[i / kP2LoadWidth][i % kP2LoadWidth] = at < elems.size() ? elems[at].addr : kZeroCell.addr;
    }
    const bool first = blk == 0;
    // Only later blocks keep the upper lanes of group 0's load; the group 1 load always keeps both
    // the state and the upper lanes.
    const Load loads[] = {{0, addrs[0], false, false, !first}, {1, addrs[1], false, true, true}};
    // Only the last permutation's digest is needed; it comes out in integer form.
    digest = permute(loads, true, blk + 1 == blocks);
  }
  return digest;
}

Cell ProgramBuilder::permute_state(Cell state, Cell added) {
  // At least one of the two inputs must be given, or no load row would exist.
  if (state.addr == kZeroCell.addr && added.addr == kZeroCell.addr) fatal("permute_state of nothing");
  std::vector<Load> loads;
  // The first load clears the state; later ones add into it.
  if (added.addr != kZeroCell.addr) loads.push_back({0, run_of(added), true, false, false});
  if (state.addr != kZeroCell.addr)
    for (uint32_t g = 0; g < kP2Groups; ++g)
      loads.push_back({g, run_of(Cell{static_cast<uint32_t>(state.addr + kP2LoadWidth * g)}), false, !loads.empty(), false});
  permute(loads, false, false);
  // Reserved after the permutation rows; then one output row per group writes its kP2LoadWidth
  // lanes.
  const uint32_t out = allocate(kP2Groups * kP2LoadWidth);
  for (uint32_t g = 0; g < kP2Groups; ++g) {
    Row r{};
    r[kWriteAddr] = u(out + kP2LoadWidth * g);
    r[kSelPoseidon2Output] = Fp::one();
    r[kP2Group0 + g] = Fp::one();
    push_row(r);
  }
  return Cell{out};
}

Cell ProgramBuilder::sha_constant(uint32_t word) {
  // Memoized, so each distinct word costs one konst cell per builder.
  auto it = sha_constants_.find(word);
  if (it != sha_constants_.end()) return it->second;
  // Stored as (low 16 bits, high 16 bits).
  const Cell c = konst(u(word & 0xFFFF), u(word >> 16));
  sha_constants_.emplace(word, c);
  return c;
}

Cell ProgramBuilder::sha256(std::span<const Cell> words) {
  if (words.empty() || words.size() % 16 != 0) fatal("sha256 takes whole padded 16-word blocks");
  // Address 0 is the zero cell, so a built IV block never sits there; 0 therefore means the IV is
  // not built yet.
  if (sha_iv_.addr == 0) {
    std::array<std::array<Fp, 2>, 8> iv;
    for (size_t i = 0; i < 8; ++i) iv[i] = {u(kSha256Init[i] & 0xFFFF), u(kSha256Init[i] >> 16)};
    sha_iv_ = const_block(iv);
  }
  std::array<Cell, 64> k;
  // The constants are fetched first so any new konst slots land before the SHA rows, which the
  // flush then keeps unbroken.
  for (size_t t = 0; t < 64; ++t) k[t] = sha_constant(kSha256RoundConstants[t]);
  flush();
  // State rows i = 0..3 hold (A, E) = (H[3 - i], H[7 - i]) of the chaining value at base.
  auto state_rows = [&](size_t flag, uint32_t base, uint32_t write_addr) {
    for (uint32_t i = 0; i < kShaStateRows; ++i) push_row(macro_row(flag, base + 3 - i, base + 7 - i, 0, write_addr));
  };
  // The init rows read the IV at base; their write address is next_addr_ and is not reserved.
  state_rows(kMacroShaInit, sha_iv_.addr, next_addr_);
  uint32_t chain = 0;
  for (size_t blk = 0; blk < words.size() / 16; ++blk) {
    for (size_t t = 0; t < kShaLoadRows; ++t)
      push_row(macro_row(kMacroShaLoad, words[16 * blk + t].addr, k[t].addr, 1, next_addr_));
    for (size_t t = kShaLoadRows; t < 64; ++t) push_row(macro_row(kMacroShaExpand, 0, k[t].addr, 0, next_addr_));
    // Each block's result goes to 8 fresh cells, which the fini rows use as both base and write
    // address; the last block's cells are the digest.
    chain = allocate(8);
    state_rows(kMacroShaFini, chain, chain);
  }
  return Cell{chain};
}

Result<RecursionProgram> ProgramBuilder::finish(Cell digest0, Cell digest1) {
  // Each digest splits into two quarters of 4 cells, and the quarter number q goes in as operand
  // b.
  const Cell bases[kGlobalQuarters] = {digest0, Cell{digest0.addr + 4}, digest1, Cell{digest1.addr + 4}};
  for (uint32_t q = 0; q < kGlobalQuarters; ++q)
    push_row(macro_row(kMacroSetGlobal, bases[q].addr, q, 0, next_addr_));
  push_row(macro_row(kMacroWomFini, 0, 0, 0, next_addr_));
  // The pushes above flushed any pending slots, so the row count is exact.
  const size_t rows = code_.size() / kCodeSize;
  if (rows > kMaxProgramRows)
    return Error("recursion program of " + std::to_string(rows) + " rows is longer than the " +
                 std::to_string(kMaxProgramRows) + " rows a proof at po2 18 holds");
  RecursionProgram prog;
  prog.code = std::move(code_);
  // The vector is cleared after the move so that the builder is left with empty code.
  code_.clear();
  return prog;
}

}  // namespace ornix::recursion
