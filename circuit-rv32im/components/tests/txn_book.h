// Guest memory for component cases: words by word address, and the transactions that the
// accesses of the rig's cycle make, in order, as the preflight records them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "circuit-rv32im/components/memory.h"
#include "circuit-rv32im/components/tests/component_rig.h"

namespace ornix::circuit::rv32im_v2::components::testing {

class TxnBook {
 public:
  uint32_t& word(uint32_t addr) { return mem_[addr]; }
  uint32_t reg(uint32_t r) const { return at(kMachineRegBase + r); }
  void set_reg(uint32_t r, uint32_t v) { mem_[kMachineRegBase + r] = v; }

  // A read (memory cycle 2 x cycle) and a write (2 x cycle + 1) of the word at `addr`.
  uint32_t read(uint32_t addr) {
    const uint32_t w = at(addr);
    txns_.push_back({addr, 2 * kCycle, w, 1, w});
    return w;
  }
  void write(uint32_t addr, uint32_t w) {
    txns_.push_back({addr, 2 * kCycle + 1, w, 1, at(addr)});
    mem_[addr] = w;
  }
  // An in-place update of the word (memory cycle 2 x cycle).
  void update(uint32_t addr, uint32_t w) {
    txns_.push_back({addr, 2 * kCycle, w, 1, at(addr)});
    mem_[addr] = w;
  }
  const std::vector<cpu::MemoryTransaction>& txns() const { return txns_; }
  void clear_txns() { txns_.clear(); }

 private:
  uint32_t at(uint32_t addr) const {
    const auto it = mem_.find(addr);
    return it == mem_.end() ? 0 : it->second;
  }

  std::map<uint32_t, uint32_t> mem_;
  std::vector<cpu::MemoryTransaction> txns_;
};

// Runs `body(x, layout)` on the rig over the book's transactions; stores its result in `out`
// (when given) and returns the failure text, "" on success.
template <class R, class Body>
std::string run_on(Rig& rig, const TxnBook& book, R* out, Body&& body) {
  rig.set_txns(book.txns());
  return failure_of([&] {
    const R r = rig.witness([&](WitnessMode& x) { return body(x, rig.layout()); });
    if (out != nullptr) *out = r;
  });
}

}  // namespace ornix::circuit::rv32im_v2::components::testing
