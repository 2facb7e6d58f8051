/*
 * Executes recursion program rows on the host, one 23-word row at a time. run cuts the code into
 * rows, and step checks each row's selectors and form operands before handing it to the
 * micro-slot, macro, checked-bytes or Poseidon2 handler, then appends a RowRecord. The handlers
 * share several pieces of state: the write-once memory wom_, the input queue, the item queue that
 * READ_IOP_HEADER fills and READ_IOP_BODY drains, the Poseidon2 state p2_ used by load, partial,
 * output and checked-bytes rows, and the SHA state, block and counters carried across SHA rows. A
 * header is accepted only once the previous header's items have all been read.
 */
#include "circuit-recursion/preflight/recursion_preflight.h"

#include <string>

#include "common/fatal.h"

namespace ornix::recursion {
namespace {

bool is_one(Fp f) { return f == Fp::one(); }
bool nonzero(Fp f) { return f != Fp::zero(); }
bool is_zero_ext(const FpExt& v) { return v == FpExt::zero(); }

// The element whose Montgomery word is w taken as an integer: w mod p.
Fp as_integer(uint32_t w) { return Fp(w); }

// Reverses the byte order of w; sha_fini swaps each loaded block word before compression and each
// state word after it.
uint32_t bswap32(uint32_t w) { return __builtin_bswap32(w); }

// Witness generation runs the block of every nonzero operation column of a row, the
// preflight the operation of the column that is one: a row whose columns first to last
// select more than that is refused, so that both run the same operations.
Status check_one_operation(std::span<const Fp> row, size_t first, size_t last, const char* kind) {
  // Nonzero selector cells are counted first, so a row with several selectors reports how many it
  // selects even when none of them holds one.
  size_t selected = 0;
  for (size_t c = first; c <= last; ++c) selected += nonzero(row[c]) ? 1 : 0;
  if (selected > 1) return Error(std::string(kind) + " row selects " + std::to_string(selected) + " operations");
  // Once at most one cell is nonzero, that cell must be exactly one: a selector of 2 passes the
  // count but fails here, because step dispatches only on a value of one.
  for (size_t c = first; c <= last; ++c)
    if (nonzero(row[c]) && !is_one(row[c])) return Error(std::string("Illegal ") + kind + " op");
  return {};
}

// INV under operand B and IS_ZERO under 1 - B, the AND and the XOR of BIT_OP_SHORTS and the
// halves and element forms of SHA_LOAD under the type: witness generation runs each form
// whose condition is nonzero, so an operand other than 0 or 1 runs both and writes the
// row's cells twice, where the preflight runs one form.
bool one_form(Fp operand) { return operand == Fp::zero() || operand == Fp::one(); }

// Tests with nonzero rather than is_one, matching witness generation. The macro type is refused
// only when the BIT_OP_SHORTS or SHA_LOAD flag is set, since the other macro operations do not
// branch on it.
Status check_form_operands(size_t cycle, std::span<const Fp> row) {
  const std::string at = " in row " + std::to_string(cycle);
  if (nonzero(row[kSelMicro]))
    for (size_t s = 0; s < kMicroSlots; ++s) {
      const size_t col = micro_slot_column(s);
      // Operand B of the slot, which chooses between the inverse and IS_ZERO.
      const Fp b = row[col + 2];
      if (row[col] == Fp(static_cast<uint32_t>(MicroOp::kInv)) && !one_form(b))
        return Error("INV operand B of " + std::to_string(b.as_u32()) + at + " slot " + std::to_string(s) +
                     " selects both INV and IS_ZERO");
    }
  if (!nonzero(row[kSelMacro])) return {};
  const Fp type = row[kMacroOperandType];
  if (one_form(type)) return {};
  const std::string of = " type of " + std::to_string(type.as_u32()) + at;
  if (nonzero(row[kMacroBitOpShorts])) return Error("BIT_OP_SHORTS" + of + " selects both AND and XOR");
  if (nonzero(row[kMacroShaLoad])) return Error("SHA_LOAD" + of + " selects both the halves and the element form");
  return {};
}

}  // namespace

// The row index r is the cycle number passed to step, so checked-bytes rows are keyed by their
// position in the code.
Status RecursionPreflight::run(std::span<const Fp> code) {
  if (code.size() % kCodeSize != 0) fatal("program code is not whole rows");
  for (size_t r = 0; r * kCodeSize < code.size(); ++r) ORNIX_TRY(step(r, code.subspan(r * kCodeSize, kCodeSize)));
  return {};
}

// Grows the memory to cover the address, and new cells start at zero. A zero cell accepts any
// value, while a nonzero cell accepts only its own value again: a cell holding (3,0,0,0) takes
// (3,0,0,0) again but refuses both (4,0,0,0) and zero.
Status RecursionPreflight::wom_write(Fp address, const FpExt& value) {
  const uint32_t a = address.as_u32();
  if (a >= wom_.size()) wom_.resize(size_t(a) + 1);
  FpExt& cell = wom_[a];
  if (!is_zero_ext(cell) && cell != value)
    return Error("WOM " + std::to_string(a) + " overwritten with " + value.to_string() + " from " + cell.to_string());
  cell = value;
  return {};
}

// Compares only against the memory size, so an in-range cell that is still zero passes; unlike
// read, this returns an error instead of stopping the process.
Status RecursionPreflight::check_witness_read(Fp address, const char* op) const {
  const uint32_t a = address.as_u32();
  if (a >= wom_.size())
    return Error(std::string(op) + " read of address " + std::to_string(a) + " beyond the " +
                 std::to_string(wom_.size()) + " cells written so far");
  return {};
}

// An in-range cell that was never written reads as zero; only an address at or past the end stops
// the process.
FpExt RecursionPreflight::read(Fp address) const {
  const uint32_t a = address.as_u32();
  if (a >= wom_.size())
    fatal("WOM read of address " + std::to_string(a) + " beyond the " + std::to_string(wom_.size()) +
          " cells written so far");
  return wom_[a];
}

// The length is checked before popping, so on a shortage the queue is left untouched and out is
// not written.
Status RecursionPreflight::take_input(size_t n, uint32_t* out) {
  if (input_.size() < n)
    return Error("recursion input ran short: " + std::to_string(n) + " words needed, " +
                 std::to_string(input_.size()) + " left");
  input_.pop_front(n, out);
  return {};
}

Status RecursionPreflight::step(size_t cycle, std::span<const Fp> row) {
  if (row.size() != kCodeSize) fatal("a program row holds " + std::to_string(row.size()) + " words");
  // Columns 1 to 7 are the seven row selectors; after this check a row has at most one set, and it
  // is exactly one.
  ORNIX_TRY(check_one_operation(row, kSelMicro, kSelCheckedBytesEval, "recursion"));
  ORNIX_TRY(check_form_operands(cycle, row));
  // Only macro and micro rows can start a run, and their handlers clear the flag when the row uses
  // state left by earlier rows (MIX_RNG chaining, SHA rows).
  bool run_start = false;
  if (is_one(row[kSelMacro])) {
    run_start = true;
    ORNIX_TRY(macro(row, run_start));
  } else if (is_one(row[kSelMicro])) {
    run_start = true;
    for (size_t s = 0; s < kMicroSlots; ++s) ORNIX_TRY(micro_slot(s, row[kWriteAddr], row, run_start));
  } else if (is_one(row[kSelCheckedBytesEval])) {
    ORNIX_TRY(checked_bytes_eval(cycle, row));
  } else if (is_one(row[kSelPoseidon2Load])) {
    poseidon2_load(row);
  } else if (is_one(row[kSelPoseidon2Full])) {
    // The whole permutation is applied at the partial row.
  } else if (is_one(row[kSelPoseidon2Partial])) {
    // Permutes p2_ in place, once per partial row.
    poseidon2_permute(p2_);
  } else if (is_one(row[kSelPoseidon2Output])) {
    ORNIX_TRY(poseidon2_output(row));
  } else {
    // A row whose selectors are all zero is refused.
    return Error("Illegal recursion op");
  }
  // The record holds the number of IOP values read before this row, so the values a row read run
  // from its cursor up to the next record's cursor in iop_values_.
  records_.push_back(RowRecord{iop_at_row_start_, run_start ? 1u : 0u});
  iop_at_row_start_ = static_cast<uint32_t>(iop_values_.size());
  return {};
}

// Slot s writes at writeAddr + s, so writeAddr 100 and slot 2 give cell 102. Slots run in order,
// so a slot can read cells that earlier slots of the same row wrote.
Status RecursionPreflight::micro_slot(size_t slot, Fp write_addr, std::span<const Fp> row, bool& run_start) {
  const size_t col = micro_slot_column(slot);
  const uint32_t op = row[col].as_u32();
  const Fp a = row[col + 1], b = row[col + 2], c = row[col + 3];
  const Fp w = write_addr + Fp(static_cast<uint32_t>(slot));
  if (op >= kMicroOpCount) return Error("Unknown opcode");
  switch (static_cast<MicroOp>(op)) {
    case MicroOp::kConst:
      // Stores a and b as the first two components and zeros the rest.
      return wom_write(w, FpExt(a, b, Fp(), Fp()));
    case MicroOp::kAdd: {
      const FpExt x = read(a);
      ORNIX_TRY(wom_write(w, x + read(b)));
      // When c is nonzero, the canonical value of operand a's first component (not of the sum) is
      // appended to the output words.
      if (nonzero(c)) output_.push_back(x[0].as_u32());
      return {};
    }
    case MicroOp::kSub:
      return wom_write(w, read(a) - read(b));
    case MicroOp::kMul:
      return wom_write(w, read(a) * read(b));
    case MicroOp::kInv: {
      const FpExt x = read(a);
      // A nonzero B gives the extension inverse. A zero B gives IS_ZERO, which looks only at the
      // first component: 1 when it is zero, else 0.
      if (nonzero(b)) return wom_write(w, x.inv());
      return wom_write(w, x[0] == Fp::zero() ? FpExt::one() : FpExt::zero());
    }
    case MicroOp::kEq: {
      const FpExt x = read(a), y = read(b);
      // All four components are compared, and nothing is written at writeAddr + slot.
      if (x != y) return Error("Equality check failed: Expecting " + x.to_string() + " == " + y.to_string());
      return {};
    }
    case MicroOp::kReadIopHeader:
      // Operand a is the item count and operand b the layout code.
      return read_iop_header(a.as_u32(), b.as_u32());
    case MicroOp::kReadIopBody: {
      if (cur_iop_body_.empty()) fatal("READ_IOP_BODY with no item announced");
      const Item item = cur_iop_body_.front();
      cur_iop_body_.pop_front();
      FpExt v;
      // With c nonzero each item word is taken as an integer and reduced; otherwise it is taken as
      // a Montgomery word.
      for (size_t i = 0; i < 4; ++i) v[i] = nonzero(c) ? as_integer(item[i]) : Fp::from_raw(item[i]);
      ORNIX_TRY(wom_write(w, v));
      // Every body value is appended in read order; the row records index into this list.
      iop_values_.push_back(v);
      return {};
    }
    case MicroOp::kMixRng: {
      Fp v;
      if (nonzero(c)) {
        // Chaining from the cell just below w uses a value computed before this slot, so the row
        // is no longer a run start.
        run_start = false;
        v = read(w - Fp::one())[0] * c;
      }
      const FpExt x = read(a), y = read(b);
      const Fp k = Fp(1u << 16);
      // Packs 16-bit limbs in the field as v·2^64 + x1·2^48 + x0·2^32 + y1·2^16 + y0, with v zero
      // unless chained. For example, x = (1,2,..), y = (3,4,..) and v = 0 give 2·2^48 + 2^32 +
      // 4·2^16 + 3.
      v = (((v * k + x[1]) * k + x[0]) * k + y[1]) * k + y[0];
      return wom_write(w, FpExt(v));
    }
    case MicroOp::kSelect: {
      // Reads the cell at b + a0·c, where a0 is the first component of the cell at a: b = 200, a0
      // = 3 and c = 4 select cell 212.
      const Fp index = b + read(a)[0] * c;
      return wom_write(w, read(index));
    }
    case MicroOp::kExtract: {
      const FpExt x = read(a);
      const Fp s = c, t = b, one = Fp::one();
      // With c and b as bits (s, t), the sum picks x0 at (0,0), x1 at (1,0), x2 at (0,1) and x3 at
      // (1,1), because every other term vanishes.
      const Fp e = (one - s) * (one - t) * x[0] + s * (one - t) * x[1] + (one - s) * t * x[2] + s * t * x[3];
      return wom_write(w, FpExt(e));
    }
  }
  return {};
}

// Queues count items for later READ_IOP_BODY slots. code / 2 is the number of words per item and
// the low bit selects item-major order; refusing a header while items are still unread keeps each
// body matched to its header.
Status RecursionPreflight::read_iop_header(uint32_t count, uint32_t code) {
  if (!cur_iop_body_.empty()) fatal("assertion failed: self.cur_iop_body.is_empty()");
  const uint32_t k = code / 2;
  const bool item_major = code % 2 == 1;
  // Two words per item is the exception: each item takes one word, split into 16-bit halves, so
  // count words are needed rather than 2·count.
  const uint64_t n = k == 2 ? count : uint64_t(count) * k;
  // Too few words: take_input reports the shortage without popping anything.
  if (n > input_.size()) return take_input(n, nullptr);
  if (k == 2) {
    std::vector<uint32_t> words(count);
    ORNIX_TRY(take_input(count, words.data()));
    for (uint32_t w : words) cur_iop_body_.push_back(Item{Fp(w & 0xFFFF).raw(), Fp(w >> 16).raw(), 0, 0});
    return {};
  }
  std::vector<uint32_t> words(n);
  ORNIX_TRY(take_input(n, words.data()));
  for (uint32_t i = 0; i < count; ++i) {
    Item item{};
    // Item-major reads word k·i + j; otherwise word j·count + i. For count 3 and k 4, item 1 takes
    // words 4 to 7 item-major and words 1, 4, 7 and 10 otherwise; fields past the fourth are
    // dropped.
    for (uint32_t j = 0; j < k && j < 4; ++j) item[j] = item_major ? words[size_t(i) * k + j] : words[size_t(j) * count + i];
    cur_iop_body_.push_back(item);
  }
  return {};
}

Status RecursionPreflight::macro(std::span<const Fp> row, bool& run_start) {
  const Fp a = row[kMacroOperandA], b = row[kMacroOperandB], type = row[kMacroOperandType];
  const Fp w = row[kWriteAddr];
  // Columns 8 to 17 are the macro flags; at most one may be set, and only to one.
  ORNIX_TRY(check_one_operation(row, kMacroNop, kMacroSetGlobal, "macro"));
  // Cells that witness generation reads are range-checked before anything is written.
  ORNIX_TRY(check_macro_witness_reads(row));
  if (is_one(row[kMacroBitAndElem])) {
    // AND of the canonical first components of the two operands.
    return wom_write(w, FpExt(Fp(read(a)[0].as_u32() & read(b)[0].as_u32())));
  }
  if (is_one(row[kMacroBitOpShorts])) {
    const FpExt x = read(a), y = read(b);
    const uint32_t x0 = x[0].as_u32(), x1 = x[1].as_u32(), y0 = y[0].as_u32(), y1 = y[1].as_u32();
    // A nonzero type ANDs each 16-bit half and packs the result as low + high·2^16 into one
    // element; a zero type XORs each half into the first two components.
    if (nonzero(type)) return wom_write(w, FpExt(Fp::from_u64(uint64_t(x0 & y0) + (uint64_t(x1 & y1) << 16))));
    return wom_write(w, FpExt(Fp(x0 ^ y0), Fp(x1 ^ y1), Fp(), Fp()));
  }
  const bool sha = is_one(row[kMacroShaInit]) || is_one(row[kMacroShaLoad]) || is_one(row[kMacroShaExpand]) ||
                   is_one(row[kMacroShaFini]);
  if (sha) run_start = false;
  if (is_one(row[kMacroShaInit])) {
    // The state resets to the initial hash only on the first of every four SHA_INIT rows; the
    // counter wraps at four.
    if (sha_init_counter_ == 0) sha_state_ = kSha256Init;
    sha_init_counter_ = (sha_init_counter_ + 1) % kShaStateRows;
  } else if (is_one(row[kMacroShaLoad])) {
    const FpExt x = read(a);
    // A nonzero type joins two 16-bit halves as low + high·2^16; a zero type takes the first
    // component's Montgomery word unchanged.
    const uint32_t word = nonzero(type) ? x[0].as_u32() + (x[1].as_u32() << 16) : x[0].raw();
    // Block words fill slots 0 to 15 in order, and the index wraps after sixteen loads.
    sha_block_[sha_load_index_] = word;
    sha_load_index_ = (sha_load_index_ + 1) % kShaLoadRows;
  } else if (is_one(row[kMacroShaFini])) {
    return sha_fini(a);
  }
  // SHA_EXPAND, MACRO_NOP, WOM_INIT, WOM_FINI and SET_GLOBAL do their work in the circuit.
  return {};
}

// Mirrors the extra cells witness generation reads for each flag; only sizes are checked.
Status RecursionPreflight::check_macro_witness_reads(std::span<const Fp> row) const {
  const Fp a = row[kMacroOperandA], b = row[kMacroOperandB];
  if (is_one(row[kMacroShaInit])) {
    ORNIX_TRY(check_witness_read(a, "SHA_INIT"));
    return check_witness_read(b, "SHA_INIT");
  }
  if (is_one(row[kMacroShaLoad])) return check_witness_read(b, "SHA_LOAD");
  if (is_one(row[kMacroShaExpand])) return check_witness_read(b, "SHA_EXPAND");
  if (is_one(row[kMacroSetGlobal]))
    for (uint32_t i = 0; i < 4; ++i) ORNIX_TRY(check_witness_read(a + Fp(i), "SET_GLOBAL"));
  return {};
}

// Only the first of every four SHA_FINI rows does work. It compresses the loaded block into the
// state and writes the eight state words as half-word pairs at base to base + 7, where base is
// operand A minus three (A = 103 writes cells 100 to 107). The other three rows only advance the
// counter.
Status RecursionPreflight::sha_fini(Fp base_plus_three) {
  if (sha_fini_counter_ == 0) {
    uint32_t be[16];
    for (size_t i = 0; i < 16; ++i) be[i] = bswap32(sha_block_[i]);
    sha256_compress_words(sha_state_, be);
    const Fp base = base_plus_three - Fp(3);
    for (size_t i = 0; i < 8; ++i) {
      const uint32_t h = bswap32(sha_state_[i]);
      ORNIX_TRY(wom_write(base + Fp(static_cast<uint32_t>(i)), FpExt(Fp(h & 0xFFFF), Fp(h >> 16), Fp(), Fp())));
    }
  }
  sha_fini_counter_ = (sha_fini_counter_ + 1) % kShaStateRows;
  return {};
}

namespace {

size_t p2_group(std::span<const Fp> row) {
  // The group is col13 + 2·col14, and column 12 is not read. A pattern of (·,1,0) gives 1, (·,0,1)
  // gives 2, and (·,1,1) gives 3, which stops the process.
  const size_t g = row[kP2Group0 + 1].as_u32() + 2 * size_t(row[kP2Group0 + 2].as_u32());
  if (g >= kP2Groups) fatal("Poseidon2 group " + std::to_string(g) + " is above 2");
  return g;
}

}  // namespace

void RecursionPreflight::poseidon2_load(std::span<const Fp> row) {
  // Unless keepState is one, lanes 0 to 15 are cleared, and the upper lanes too unless
  // keepUpperState is one; with keepState one nothing is cleared.
  if (!is_one(row[kP2KeepState])) {
    for (size_t i = 0; i < 16; ++i) p2_[i] = Fp();
    if (!is_one(row[kP2KeepUpperState]))
      for (size_t i = 16; i < kPoseidon2Width; ++i) p2_[i] = Fp();
  }
  const size_t g = p2_group(row);
  for (size_t j = 0; j < kP2LoadWidth; ++j) {
    const Fp stored = read(row[kP2LoadAddr0 + j])[0];
    const Fp lane = nonzero(row[kP2DoMont]) ? Fp::from_raw(stored.as_u32()) : stored;
    // The eight first components are added into lanes 8g to 8g + 7, not stored over them, so group
    // 2 fills lanes 16 to 23. DoMont reinterprets each canonical value as a Montgomery word.
    p2_[kP2LoadWidth * g + j] += lane;
  }
}

Status RecursionPreflight::poseidon2_output(std::span<const Fp> row) {
  const size_t g = p2_group(row);
  for (size_t i = 0; i < kP2LoadWidth; ++i) {
    const Fp lane = p2_[kP2LoadWidth * g + i];
    // DoMont takes the lane's Montgomery word as an integer, undoing the reinterpretation made on
    // load.
    const Fp v = nonzero(row[kP2DoMont]) ? as_integer(lane.raw()) : lane;
    ORNIX_TRY(wom_write(row[kWriteAddr] + Fp(static_cast<uint32_t>(i)), FpExt(v)));
  }
  return {};
}

Status RecursionPreflight::checked_bytes_eval(size_t cycle, std::span<const Fp> row) {
  // Payload: evalPt address, keepCoeffs, keepUpperState.
  const Fp eval_pt = row[kPayload], keep_coeffs = row[kPayload + 1], keep_upper = row[kPayload + 2];
  // With keepCoeffs one, the byte lanes are multiplied by 256 before the new bytes are added;
  // otherwise they restart from zero.
  for (size_t i = 0; i < 16; ++i) p2_[i] = is_one(keep_coeffs) ? p2_[i] * Fp(256) : Fp();
  if (!is_one(keep_upper))
    for (size_t i = 16; i < kPoseidon2Width; ++i) p2_[i] = Fp();
  const uint32_t pt = eval_pt.as_u32();
  // The powers x^0 to x^15 are cached per evaluation-point address, so later rows with the same
  // address reuse them without reading the cell again.
  auto it = eval_powers_.find(pt);
  if (it == eval_powers_.end()) {
    std::array<FpExt, 16> pows;
    const FpExt x = read(eval_pt);
    pows[0] = FpExt::one();
    for (size_t i = 1; i < 16; ++i) pows[i] = pows[i - 1] * x;
    it = eval_powers_.emplace(pt, pows).first;
  }
  std::array<uint32_t, 4> words;
  ORNIX_TRY(take_input(4, words.data()));
  FpExt acc;
  for (size_t k = 0; k < 4; ++k)
    for (size_t l = 0; l < 4; ++l) {
      // Byte l of word k, lowest byte first, is coefficient 4k + l, so a word 0 of 0x0201
      // contributes 1 + 2x to acc.
      const Fp byte = Fp((words[k] >> (8 * l)) & 0xFF);
      const size_t i = 4 * k + l;
      p2_[i] += byte;
      acc += it->second[i] * byte;
    }
  // Each cycle records its four words once; a second checked-bytes row at the same cycle stops the
  // process.
  if (!checked_bytes_.emplace(cycle, words).second) fatal("Duplicate cycle reads for checked bytes cycle");
  return wom_write(row[kWriteAddr], acc);
}

}  // namespace ornix::recursion
