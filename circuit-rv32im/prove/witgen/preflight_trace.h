// The records of a segment's preflight: one cycle record and one accelerator record per
// circuit cycle, one memory transaction per register, memory or paging-space access, and
// the big-integer witness bytes. The witness kernels read them through `PreflightTrace`.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "circuit-rv32im/execute/poseidon2_accel.h"
#include "circuit-rv32im/execute/sha_accel.h"
#include "circuit-rv32im/prove/witgen/bigint_verify.h"
#include "common/error.h"
#include "core/fp.h"

namespace ornix {
class PagedMap;
}

namespace ornix::rv32im {

// Circuit state s < 48 runs major group 7 + s / 8 with minor s % 8; 48 decodes the next
// instruction, whose cycle takes (major, minor) from its kind.
inline constexpr uint8_t state_major(uint32_t s) { return uint8_t(7 + s / 8); }
inline constexpr uint8_t state_minor(uint32_t s) { return uint8_t(s % 8); }

// Major groups and the control states of major 7.
inline constexpr uint8_t MAJOR_CONTROL = 7;
inline constexpr uint8_t MAJOR_ECALL = 8;
inline constexpr uint8_t MAJOR_SHA = 11;
inline constexpr uint8_t MAJOR_BIGINT = 12;
inline constexpr uint8_t CONTROL_LOAD_ROOT_AND_NONCE = 0;
inline constexpr uint8_t CONTROL_RESUME = 1;
inline constexpr uint8_t CONTROL_USER_ECALL = 2;
inline constexpr uint8_t CONTROL_MRET = 3;
inline constexpr uint8_t CONTROL_SUSPEND = 4;
inline constexpr uint8_t CONTROL_STORE_ROOT = 5;
inline constexpr uint8_t CONTROL_TABLE = 6;
inline constexpr uint8_t CONTROL_DONE = 7;

// One circuit cycle (36 bytes, shared with the kernels).
struct PreflightCycle {
  uint32_t next_state = 0;
  uint32_t pc = 0;
  uint8_t major = 0;
  uint8_t minor = 0;
  uint8_t mode = 0;
  uint8_t reserved = 0;
  uint32_t user_cycle = 0;
  uint32_t txn_cursor = 0;  // first transaction; the kernels advance it while they consume
  uint32_t paging_index = 0;
  uint32_t bigint_offset = 0;
  uint32_t cycle_table_counts[2] = {0, 0};  // entries 2i and 2i + 1 of the cycle-difference table
};
static_assert(sizeof(PreflightCycle) == 36);

// One word access: `cycle` is 2 x cycle index + phase (0 read, 1 write).
struct MemoryTransaction {
  uint32_t addr = 0;
  uint32_t cycle = 0;
  uint32_t word = 0;
  uint32_t prev_cycle = 0;  // 0xFFFFFFFF until resolved when the address had no earlier access
  uint32_t prev_word = 0;
  bool operator==(const MemoryTransaction&) const = default;
};
static_assert(sizeof(MemoryTransaction) == 20);

inline constexpr uint32_t NO_PREVIOUS_CYCLE = 0xFFFFFFFF;

// The accelerators' per-cycle records as the preflight keeps them.
using Poseidon2Record = PoseidonAccelState;  // `check_value` holds the fold
using ShaRecord = ShaAccelState;
using BigIntRecord = BigIntAccelState;
struct EcallRecord {
  uint32_t word_addr = 0;
  uint32_t byte_offset = 0;
  uint32_t length = 0;
  bool operator==(const EcallRecord&) const = default;
};

enum class AcceleratorKind : uint8_t { None = 0, Ecall, Poseidon2, Sha, BigInt };

// One accelerator record per cycle, stored as a kind and an index into the payload list of
// that kind, so that the many cycles without a payload cost five bytes each.
class AcceleratorRecords {
 public:
  struct Entry {
    AcceleratorKind kind = AcceleratorKind::None;
    uint32_t index = 0;
  };

  void reserve(size_t n) { entries_.reserve(n); }
  size_t size() const { return entries_.size(); }
  AcceleratorKind kind(size_t cycle) const { return entries_[cycle].kind; }

  void push_none() { entries_.push_back({AcceleratorKind::None, 0}); }
  void push(const EcallRecord& r) { push_to(ecall_, r, AcceleratorKind::Ecall); }
  void push(const Poseidon2Record& r) { push_to(poseidon2_, r, AcceleratorKind::Poseidon2); }
  void push(const ShaRecord& r) { push_to(sha_, r, AcceleratorKind::Sha); }
  void push(const BigIntRecord& r) { push_to(bigint_, r, AcceleratorKind::BigInt); }

  // The payload of a cycle, or null when the cycle holds another kind.
  const EcallRecord* ecall(size_t cycle) const { return at(ecall_, cycle, AcceleratorKind::Ecall); }
  const Poseidon2Record* poseidon2(size_t cycle) const {
    return at(poseidon2_, cycle, AcceleratorKind::Poseidon2);
  }
  Poseidon2Record* poseidon2(size_t cycle) {
    return const_cast<Poseidon2Record*>(std::as_const(*this).poseidon2(cycle));
  }
  const ShaRecord* sha(size_t cycle) const { return at(sha_, cycle, AcceleratorKind::Sha); }
  const BigIntRecord* bigint(size_t cycle) const { return at(bigint_, cycle, AcceleratorKind::BigInt); }

 private:
  template <class T>
  void push_to(std::vector<T>& list, const T& r, AcceleratorKind kind) {
    entries_.push_back({kind, static_cast<uint32_t>(list.size())});
    list.push_back(r);
  }
  template <class T>
  const T* at(const std::vector<T>& list, size_t cycle, AcceleratorKind kind) const {
    const Entry& e = entries_[cycle];
    return e.kind == kind ? &list[e.index] : nullptr;
  }

  std::vector<Entry> entries_;
  std::vector<EcallRecord> ecall_;
  std::vector<Poseidon2Record> poseidon2_;
  std::vector<ShaRecord> sha_;
  std::vector<BigIntRecord> bigint_;
};

// The view of a result that the kernel entry points receive; it borrows the result's storage.
struct PreflightTrace {
  PreflightCycle* cycles = nullptr;
  MemoryTransaction* txns = nullptr;
  uint8_t* bigint_bytes = nullptr;
  uint32_t txn_count = 0;
  uint32_t bigint_byte_count = 0;
  uint32_t table_split_cycle = 0;
};

// What the preflight of one segment returns.
struct PreflightResult {
  std::vector<PreflightCycle> cycles;  // 2^po2 of them
  std::vector<MemoryTransaction> txns;  // resolved
  std::vector<uint8_t> bigint_bytes;
  AcceleratorRecords accelerator_records;  // one per cycle
  std::array<Fp, 4> random_words{};
  uint32_t table_split_cycle = 0;  // first lookup-table cycle

  PreflightTrace trace() {
    return {cycles.data(), txns.data(), bigint_bytes.data(), static_cast<uint32_t>(txns.size()),
            static_cast<uint32_t>(bigint_bytes.size()), table_split_cycle};
  }
};

// Closes every address's chain: the first transaction of an address takes the last one's
// cycle as its prev_cycle, the last one's word becomes the address's first-read value (0
// without one), and every gap between consecutive accesses adds one count to the
// cycle-difference table. `last_cycles` must hold every address that has a transaction.
Status resolve_transactions(std::vector<MemoryTransaction>& txns, std::vector<PreflightCycle>& cycles,
                            const PagedMap& last_cycles, const PagedMap& initial_words);

// Writes the `fold` of every Poseidon2 record: within one operation the state-18 cycles chain
// the transactions they load into one extension value over powers of x (x from the four
// random words), the round cycles carry it, the other cycles start it afresh.
void fill_poseidon2_folds(PreflightResult& result);

}  // namespace ornix::rv32im
