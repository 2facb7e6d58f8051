// Memory accesses: each takes the cycle's next recorded transaction and enters two memory
// argument entries, one retiring the word's state after its previous access (count -1) and
// one recording its state after this access (count +1). The variants differ in the memory
// cycle they claim (2 cycle for reads and in-place updates, 2 cycle + 1 for writes) and in
// what they prove about the new word.
#pragma once

#include <array>

#include "circuit-rv32im/components/arguments.h"
#include "circuit-rv32im/components/mux.h"

namespace ornix::circuit::rv32im_v2::components {

template <class V>
struct MemoryIOStruct {
  MemoryArgRecord<V> prev;
  MemoryArgRecord<V> cur;
};

// The word an access returns and two values whose meaning depends on the access.
template <class V>
struct GetDataStruct {
  ValU32Struct<V> data;
  V diffLow;
  V diffHigh;
};

// Word addresses of the two register files; the word at base + 64 is a scratch register.
inline constexpr uint32_t kMachineRegBase = 0x3FFFC000;
inline constexpr uint32_t kUserRegBase = 0x3FFFC020;
inline constexpr uint32_t kScratchRegOffset = 64;

namespace memory_detail {

#define ORNIX_MEM_LOC(CALLEE, AT_CALLEE, CALLER, AT_CALLER)                                        \
  "loc(callsite( " CALLEE " ( qalgen/circuit/rv32im/v2/dsl/mem.qal :" AT_CALLEE ") at  " CALLER \
  " ( qalgen/circuit/rv32im/v2/dsl/mem.qal :" AT_CALLER ")))"

struct IsReadLoc {
  const char* low;
  const char* high;
};
inline constexpr IsReadLoc kReadLoc = {ORNIX_MEM_LOC("IsRead", "79:22", "MemoryRead", "90:10"),
                                       ORNIX_MEM_LOC("IsRead", "80:23", "MemoryRead", "90:10")};
inline constexpr IsReadLoc kPageInLoc = {ORNIX_MEM_LOC("IsRead", "79:22", "MemoryPageIn", "113:10"),
                                         ORNIX_MEM_LOC("IsRead", "80:23", "MemoryPageIn", "113:10")};
#undef ORNIX_MEM_LOC

template <class X>
void is_read(X& x, const MemoryIOStruct<ValOf<X>>& io, const IsReadLoc& loc) {
  x.eqz(io.prev.dataLow - io.cur.dataLow, loc.low);
  x.eqz(io.prev.dataHigh - io.cur.dataHigh, loc.high);
}

template <class X>
ValOf<X> read_cycle(X& x, const ValOf<X>& cycle) {
  return x.konst(2) * cycle;
}
template <class X>
ValOf<X> write_cycle(X& x, const ValOf<X>& cycle) {
  return x.konst(2) * cycle + x.konst(1);
}

template <class V>
std::array<V, 4> flat(const GetDataStruct<V>& g) {
  return {g.data.low, g.data.high, g.diffLow, g.diffHigh};
}

}  // namespace memory_detail

// Stores 0 into an argument count cell that this path leaves unused and proves it 0.
template <class X>
void exec_ZeroCount(X& x, const char* location, Layout l) {
  x.eqz(exec_NondetReg(x, Fp(), l), location);
}

// Memory cycle m, word address a. When the two entries share one address column (the Top
// layout does so), the address check is identically zero.
template <class X>
MemoryIOStruct<ValOf<X>> exec_MemoryIO(X& x, const ValOf<X>& m, const ValOf<X>& a, Layout l) {
  const Fp addr = x.hint(a);
  const std::array<Fp, 5> t = x.memory_txn(addr);
  MemoryIOStruct<ValOf<X>> io;
  io.prev = exec_MemoryArgEntry(x, Fp() - Fp(1), addr, t[0], {t[1], t[2]}, l);
  io.cur = exec_MemoryArgEntry(x, Fp(1), addr, x.hint(m), {t[3], t[4]}, l + 5);
  const ValOf<X> one = x.konst(1);
  x.eqz(io.prev.count + one, "MemoryIO(qalgen/circuit/rv32im/v2/dsl/mem.qal:69)");
  x.eqz(io.cur.count - one, "MemoryIO(qalgen/circuit/rv32im/v2/dsl/mem.qal:70)");
  x.eqz(io.cur.cycle - m, "MemoryIO(qalgen/circuit/rv32im/v2/dsl/mem.qal:71)");
  x.eqz(io.prev.addr - io.cur.addr, "MemoryIO(qalgen/circuit/rv32im/v2/dsl/mem.qal:73)");
  x.eqz(io.cur.addr - a, "MemoryIO(qalgen/circuit/rv32im/v2/dsl/mem.qal:74)");
  return io;
}

// The word must be unchanged; the previous access lies strictly before this one.
template <class X>
GetDataStruct<ValOf<X>> exec_MemoryRead(X& x, const ValOf<X>& cycle, const ValOf<X>& a, Layout l) {
  const auto io = exec_MemoryIO(x, memory_detail::read_cycle(x, cycle), a, l);
  memory_detail::is_read(x, io, memory_detail::kReadLoc);
  exec_CheckTxnOrder(x, io.prev, io.cur, l + 10);
  return {{io.cur.dataLow, io.cur.dataHigh}, x.konst(0), x.konst(1)};
}

// A read without order check; diffHigh is the distance in memory cycles to the previous access.
template <class X>
GetDataStruct<ValOf<X>> exec_MemoryPageIn(X& x, const ValOf<X>& cycle, const ValOf<X>& a, Layout l) {
  const auto io = exec_MemoryIO(x, memory_detail::read_cycle(x, cycle), a, l);
  memory_detail::is_read(x, io, memory_detail::kPageInLoc);
  return {{io.cur.dataLow, io.cur.dataHigh}, x.konst(0), io.cur.cycle - io.prev.cycle};
}

// An in-place change left free: the old word and, per half, new - old.
template <class X>
GetDataStruct<ValOf<X>> exec_MemoryUpdate(X& x, const ValOf<X>& cycle, const ValOf<X>& a, Layout l) {
  const auto io = exec_MemoryIO(x, memory_detail::read_cycle(x, cycle), a, l);
  exec_CheckTxnOrder(x, io.prev, io.cur, l + 10);
  return {{io.prev.dataLow, io.prev.dataHigh}, io.cur.dataLow - io.prev.dataLow, io.cur.dataHigh - io.prev.dataHigh};
}

// The recorded new word must be `word`.
template <class X>
void exec_MemoryWrite(X& x, const ValOf<X>& cycle, const ValOf<X>& a, const ValU32Struct<ValOf<X>>& word, Layout l) {
  const auto io = exec_MemoryIO(x, memory_detail::write_cycle(x, cycle), a, l);
  exec_CheckTxnOrder(x, io.prev, io.cur, l + 10);
  x.eqz(io.cur.dataLow - word.low, "MemoryWrite(qalgen/circuit/rv32im/v2/dsl/mem.qal:99)");
  x.eqz(io.cur.dataHigh - word.high, "MemoryWrite(qalgen/circuit/rv32im/v2/dsl/mem.qal:100)");
}

template <class X>
MemoryIOStruct<ValOf<X>> exec_NondetMemoryWrite(X& x, const ValOf<X>& cycle, const ValOf<X>& a, Layout l) {
  const auto io = exec_MemoryIO(x, memory_detail::write_cycle(x, cycle), a, l);
  exec_CheckTxnOrder(x, io.prev, io.cur, l + 10);
  return io;
}

// Read (entries 0..11), page-in (12..21, then a zero count at 22; 23 is left alone) or update
// (24..35), by the first set element of the selector.
template <class X>
GetDataStruct<ValOf<X>> exec_MemoryGet(X& x, const ValOf<X>& cycle, const ValOf<X>& a,
                                       const std::array<ValOf<X>, 3>& selector, Layout l) {
  using memory_detail::flat;
  const auto r = mux(
      x, selector, [&] { return flat(exec_MemoryRead(x, cycle, a, l)); },
      [&] {
        const auto g = exec_MemoryPageIn(x, cycle, a, l + 12);
        exec_ZeroCount(x, "MemoryGet(qalgen/circuit/rv32im/v2/dsl/mem.qal:128)", l + 22);
        return flat(g);
      },
      [&] { return flat(exec_MemoryUpdate(x, cycle, a, l + 24)); });
  return {{r[0], r[1]}, r[2], r[3]};
}

// Register r of the machine-mode file, whatever the mode, times the inverse of 4: the word
// address a register holding an aligned byte address points to.
template <class X>
ValOf<X> exec_MemoryReadReg(X& x, const ValOf<X>& cycle, const ValOf<X>& r, Layout l) {
  const auto g = exec_MemoryRead(x, cycle, r + x.konst(kMachineRegBase), l);
  return g.data.low * x.konst(inverse_of(4)) + g.data.high * x.konst(16384);
}

template <class X>
ValOf<X> exec_MemoryReadWord(X& x, const ValOf<X>& cycle, const ValOf<X>& a, Layout l) {
  const auto g = exec_MemoryRead(x, cycle, a, l);
  return g.data.low + x.konst(65536) * g.data.high;
}

}  // namespace ornix::circuit::rv32im_v2::components
