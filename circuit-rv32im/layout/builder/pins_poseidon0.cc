// Pins of the Poseidon0 arm: its members, the argument terms of its accumulation, the zero
// fill of every minor, the output and paging steps listed in full, and the columns its
// constraint chain names.
#include "circuit-rv32im/layout/builder/pins.h"

#include <initializer_list>

namespace ornix::rv32im::layout {

namespace {

std::vector<uint16_t> cat(std::initializer_list<std::vector<uint16_t>> parts) {
  std::vector<uint16_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

uint16_t txn(uint16_t j) { return static_cast<uint16_t>(68 + 9 * j); }
uint16_t order(uint16_t j) { return static_cast<uint16_t>(140 + 2 * j); }
uint16_t word16(uint16_t j) { return static_cast<uint16_t>(156 + 4 * j); }

// The twelve entries of a memory read or write through transaction j.
std::vector<uint16_t> access(uint16_t j) {
  const uint16_t b = txn(j), h = order(j);
  return {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3), uint16_t(b + 4), uint16_t(b + 5),
          uint16_t(b + 1), uint16_t(b + 6), uint16_t(b + 7), uint16_t(b + 8), h, uint16_t(h + 1)};
}

// The eleven entries of word j's conversion: low and high on the transaction's new halves, the
// low-zero bit, the bound entry listed once and written by either arm.
std::vector<uint16_t> field_to_word(uint16_t j) {
  const uint16_t q = word16(j), b = txn(j);
  return {q, uint16_t(b + 7), uint16_t(q + 1), uint16_t(b + 8), uint16_t(196 + j),
          uint16_t(q + 2), uint16_t(q + 3), uint16_t(q + 2), uint16_t(q + 3), uint16_t(q + 2), uint16_t(q + 3)};
}

// The eight converted and written words of the output steps.
std::vector<uint16_t> written_words() {
  std::vector<uint16_t> c;
  for (uint16_t j = 0; j < 8; ++j) c = cat({c, field_to_word(j), access(j)});
  return c;
}

}  // namespace

PinTable poseidon0_pins() {
  PinTable t;
  const std::string members = "Poseidon0 layout";
  const std::vector<uint16_t> state = poseidon_state_columns();
  t.columns.push_back({members + ": cycle table", "Poseidon0/cycle table", 0, column_range(192, 195)});
  t.spans.push_back({members + ": cycle table", "Poseidon0/cycle table", "Poseidon0", 0, 4});
  t.spans.push_back({members + ": previous state", "Poseidon0/previous state", "Poseidon0", 4, 36});
  t.spans.push_back({members + ": state after", "Poseidon0/state after", "Poseidon0", 188, 36});
  t.spans.push_back({members + ": minor arms", "Poseidon0/minor", "Poseidon0", 224, 3598});
  for (const char* p : {"Poseidon0/previous state", "Poseidon0/state after"})
    t.columns.push_back({"Poseidon state record at column 29", p, 0, state});

  // The accumulation's 52 terms, with the entry of each count cell.
  using T = TermsPin::Term;
  std::vector<T> terms = {T{0, {192, 193}}, T{2, {194, 195}}};
  for (uint16_t j = 0; j < 8; ++j) {
    const uint16_t b = txn(j);
    terms.push_back(T{40 + 10 * j, {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3), uint16_t(b + 4)}});
    terms.push_back(T{45 + 10 * j, {uint16_t(b + 5), uint16_t(b + 1), uint16_t(b + 6), uint16_t(b + 7), uint16_t(b + 8)}});
  }
  for (uint16_t k = 0; k < 8; ++k) terms.push_back(T{120 + 2 * k, {order(k), uint16_t(order(k) + 1)}});
  for (uint16_t j = 0; j < 8; ++j) {
    const uint16_t q = word16(j), b = txn(j);
    terms.push_back(T{136 + 6 * j, {q, uint16_t(b + 7)}});
    terms.push_back(T{138 + 6 * j, {uint16_t(q + 1), uint16_t(b + 8)}});
    terms.push_back(T{140 + 6 * j, {uint16_t(q + 2), uint16_t(q + 3)}});
  }
  terms.push_back(T{184, {188, 189}});
  terms.push_back(T{186, {190, 191}});
  t.terms.push_back({"Poseidon0 accumulation terms", "Poseidon0", terms});

  // Zero fill of each minor, by count column.
  std::vector<uint16_t> words16;  // the list T of the u16 and u8 counts
  for (uint16_t j = 0; j < 8; ++j) words16 = cat({words16, {word16(j), uint16_t(word16(j) + 1), uint16_t(word16(j) + 2)}});
  const std::vector<uint16_t> tail = cat({words16, {188, 190}});
  std::vector<uint16_t> txn_counts, order_counts;
  for (uint16_t j = 0; j < 8; ++j) {
    txn_counts.push_back(txn(j));
    txn_counts.push_back(static_cast<uint16_t>(txn(j) + 5));
    order_counts.push_back(order(j));
  }
  const std::string fill = "Poseidon0 zero fill: ";
  t.zero_fills.push_back({fill + "minor 0", "Poseidon0/minor/entry",
                          cat({{104, 109, 113, 118, 122, 127, 131, 136, 148, 150, 152, 154}, tail})});
  t.zero_fills.push_back({fill + "minor 1", "Poseidon0/minor/state load", tail});
  t.zero_fills.push_back({fill + "minor 2", "Poseidon0/minor/load", tail});
  t.zero_fills.push_back({fill + "minor 5", "Poseidon0/minor/output", {188, 190}});
  t.zero_fills.push_back({fill + "minor 6", "Poseidon0/minor/paging",
                          cat({txn_counts, order_counts, {158}, std::vector<uint16_t>(words16.begin() + 3, words16.end())})});
  t.zero_fills.push_back({fill + "minor 7", "Poseidon0/minor/state store", {188, 190}});
  // The invalid minors' constraint body names the record and every shared count.
  for (const char* m : {"invalid3", "invalid4"}) {
    const std::string path = std::string("Poseidon0/minor/") + m;
    t.zero_fills.push_back({"Poseidon0 constraint columns: invalid body", path, cat({txn_counts, order_counts, tail})});
    t.columns.push_back({"Poseidon0 constraint columns: invalid body", path, 0, state});
  }

  const std::string minor = "Poseidon0/minor/";
  // Every minor's component starts with the record it writes.
  for (const char* p : {"entry/PoseidonEntry", "entry/PoseidonEntry/pc/paging", "entry/PoseidonEntry/pc/ecall/PoseidonEcall",
                        "state load/Poseidon0NextState", "load/PoseidonLoadIn",
                        "load/PoseidonLoadIn/load/PoseidonLoadHalves", "load/PoseidonLoadIn/load/PoseidonLoadWordsFirst",
                        "load/PoseidonLoadIn/load/PoseidonLoadWordsSecond", "output/PoseidonDoOut",
                        "output/PoseidonDoOut/branch/check/PoseidonCheckOut",
                        "output/PoseidonDoOut/branch/write/PoseidonDoOutStep", "paging/PoseidonPaging",
                        "state store/Poseidon0WriteOut"})
    t.columns.push_back({"Poseidon state record at column 29", minor + p, 0, state});
  for (int k = 0; k < 6; ++k)
    t.columns.push_back({"PoseidonPaging layout: builder states", minor + "paging/PoseidonPaging", 36u * (k + 1), state});

  // The output step, listed in full.
  const std::string out = minor + "output/PoseidonDoOut/branch/";
  std::vector<uint16_t> reads;
  for (uint16_t j = 0; j < 8; ++j) reads = cat({reads, access(j)});
  t.columns.push_back({"PoseidonDoOut layout: check arm", out + "check/PoseidonCheckOut", 36, cat({reads, {196, 197}})});
  t.columns.push_back({"PoseidonDoOut layout: check arm zero fill", out + "check/zero fill", 0, words16});
  t.spans.push_back({"PoseidonDoOut layout: check arm zero fill", out + "check/zero fill", minor + "output/PoseidonDoOut",
                     170, 24});
  t.columns.push_back({"PoseidonDoOut layout: write arm", out + "write/PoseidonDoOutStep", 36,
                       cat({written_words(), {204, 205, 206}})});
  t.spans.push_back({"PoseidonDoOut layout: write arm", out + "write/PoseidonDoOutStep", minor + "output/PoseidonDoOut",
                     194, 223});
  t.columns.push_back({"Poseidon0WriteOut layout", minor + "state store/Poseidon0WriteOut", 36, written_words()});

  // The paging step, listed in full.
  t.columns.push_back({"PoseidonPaging layout: registers and lookups", minor + "paging/PoseidonPaging", 252,
                       cat({column_range(196, 203), {156, 75, 188, 189}, {157, 76, 190, 191}, {157, 76, 190, 191},
                            {157, 76, 190, 191}, {204}})});

  // The entry step and the load step, as the constraint chain names their cells.
  const std::string chain = "Poseidon0 constraint columns";
  t.columns.push_back({chain + ": entry", minor + "entry/PoseidonEntry/pc/ecall/PoseidonEcall", 36,
                       cat({access(0), access(1), access(2), access(3), column_range(196, 201)})});
  t.columns.push_back({chain + ": entry", minor + "entry/PoseidonEntry/pcZero", 0, {202, 203}});
  // The paging arm lists the ecall arm's transactions, then their order checks.
  std::vector<uint16_t> ecall_txns, ecall_orders;
  for (uint16_t j = 0; j < 4; ++j) {
    const std::vector<uint16_t> a = access(j);
    ecall_txns.insert(ecall_txns.end(), a.begin(), a.begin() + 10);
    ecall_orders.insert(ecall_orders.end(), a.begin() + 10, a.end());
  }
  t.columns.push_back({"PoseidonEntry layout: paging arm", minor + "entry/PoseidonEntry/pc/paging", 36,
                       cat({ecall_txns, ecall_orders})});
  t.columns.push_back({chain + ": state load", minor + "state load/Poseidon0NextState", 36, reads});
  t.columns.push_back({chain + ": load select", minor + "load/PoseidonLoadIn/load select", 0, column_range(199, 201)});
  for (const char* arm : {"PoseidonLoadHalves", "PoseidonLoadWordsFirst", "PoseidonLoadWordsSecond"}) {
    std::vector<uint16_t> words = column_range(196, 198);
    for (uint16_t j = 0; j < 8; ++j) {
      const std::vector<uint16_t> a = access(j);
      words = cat({words, a, a, a, a});  // read, page in (its order check zero), update, unwritten
    }
    t.columns.push_back({chain + ": load words", minor + "load/PoseidonLoadIn/load/" + arm, 36, words});
  }
  return t;
}

}  // namespace ornix::rv32im::layout
