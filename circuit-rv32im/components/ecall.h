// Machine-mode environment calls: the ECALL instruction that reads the call number from a7,
// terminate, host write, and the host read in three kinds of cycle (setup, up to four whole
// words, one byte). Each cycle returns the next state and three values that the next cycle
// of the same call reads back (the word address, the offset in the word, the bytes left).
#pragma once

#include <array>

#include "circuit-rv32im/components/globals.h"
#include "circuit-rv32im/components/inst_input.h"
#include "circuit-rv32im/components/memory.h"
#include "circuit-rv32im/components/one_hot.h"
#include "circuit-rv32im/components/split_word.h"
#include "circuit-rv32im/components/u32.h"

namespace ornix::circuit::rv32im_v2::components {

template <class V>
struct ECallOutputStruct {
  V state;
  V s0;
  V s1;
  V s2;
};

// Machine-mode register words the calls read and the scratch words idle word slots write.
inline constexpr uint32_t kMachineRegA0 = kMachineRegBase + 10;
inline constexpr uint32_t kMachineRegA1 = kMachineRegBase + 11;
inline constexpr uint32_t kMachineRegA2 = kMachineRegBase + 12;
inline constexpr uint32_t kMachineRegA3 = kMachineRegBase + 13;
inline constexpr uint32_t kMachineRegA7 = kMachineRegBase + 17;
inline constexpr uint32_t kHostReadScratch = kMachineRegBase + kScratchRegOffset;

// Global cells of the exit code: a0 low, a0 high, a1 low, a1 high.
inline constexpr std::array<uint16_t, 4> kExitCodeGlobals = {87, 86, 89, 88};

#define ORNIX_ECALL_LOC(NAME, LINE) NAME "(qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal:" #LINE ")"

namespace ecall_detail {

template <class X>
ECallOutputStruct<ValOf<X>> plain(X& x, uint32_t state) {
  return {x.konst(state), x.konst(0), x.konst(0), x.konst(0)};
}

// x | y of two flags.
template <class X>
ValOf<X> either(const ValOf<X>& a, const ValOf<X>& b) {
  return a + b - a * b;
}

}  // namespace ecall_detail

// The ECALL word at the pc in machine mode; a7 = 0..5 picks terminate, host read, host write,
// or the Poseidon2, SHA-256 or big-integer accelerator.
template <class X>
ECallOutputStruct<ValOf<X>> exec_MachineECall(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii,
                                              const ValOf<X>& pc_addr, Layout l) {
  const auto word = exec_MemoryRead(x, cycle, pc_addr, l).data;
  x.eqz(ii.state - x.konst(48), ORNIX_ECALL_LOC("MachineECall", 27));
  x.eqz(word.high, ORNIX_ECALL_LOC("MachineECall", 28));
  x.eqz(word.low - x.konst(0x73), ORNIX_ECALL_LOC("MachineECall", 29));
  x.eqz(ii.mode - x.konst(1), ORNIX_ECALL_LOC("MachineECall", 30));
  const auto a7 = exec_MemoryRead(x, cycle, x.konst(kMachineRegA7), l + 12).data;
  x.eqz(a7.high, ORNIX_ECALL_LOC("MachineECall", 32));
  const auto sel = exec_OneHot<6>(x, a7.low, l + 24);
  const ValOf<X> next = mux(
      x, sel, [&] { return x.konst(9); }, [&] { return x.konst(10); }, [&] { return x.konst(11); },
      [&] { return x.konst(16); }, [&] { return x.konst(32); }, [&] { return x.konst(40); });
  return {next, x.konst(0), x.konst(0), x.konst(0)};
}

template <class X>
ECallOutputStruct<ValOf<X>> exec_ECallTerminate(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii,
                                                Layout l) {
  x.eqz(ii.state - x.konst(9), ORNIX_ECALL_LOC("ECallTerminate", 46));
  const auto a0 = exec_MemoryRead(x, cycle, x.konst(kMachineRegA0), l).data;
  const auto a1 = exec_MemoryRead(x, cycle, x.konst(kMachineRegA1), l + 12).data;
  exec_GlobalReg(x, a0.low, kExitCodeGlobals[0]);
  exec_GlobalReg(x, a0.high, kExitCodeGlobals[1]);
  exec_GlobalReg(x, a1.low, kExitCodeGlobals[2]);
  exec_GlobalReg(x, a1.high, kExitCodeGlobals[3]);
  return ecall_detail::plain(x, 4);
}

namespace ecall_detail {

template <class V>
struct HostCallStruct {
  ValU32Struct<V> fd;
  ValU32Struct<V> addr;
  ValU32Struct<V> length;
  V count;
};

// Reads a0, a1, a2, takes the host's byte count (the word of the next transaction), proves it
// at most the length and writes it into a0: entries 0..51.
template <class X, class Peek>
HostCallStruct<ValOf<X>> host_call(X& x, const ValOf<X>& cycle, const char* fd_location, const char* length_location,
                                   Peek&& peek, Layout l) {
  HostCallStruct<ValOf<X>> h;
  h.fd = exec_MemoryRead(x, cycle, x.konst(kMachineRegA0), l).data;
  h.addr = exec_MemoryRead(x, cycle, x.konst(kMachineRegA1), l + 12).data;
  h.length = exec_MemoryRead(x, cycle, x.konst(kMachineRegA2), l + 24).data;
  if (fd_location != nullptr) x.eqz(h.fd.high, fd_location);
  x.eqz(h.length.high, length_location);
  h.count = exec_NondetU16Reg(x, peek(), l + 36);
  exec_U16Reg(x, h.length.low - h.count, l + 38);
  exec_MemoryWrite(x, cycle, x.konst(kMachineRegA0), {h.count, x.konst(0)}, l + 40);
  return h;
}

}  // namespace ecall_detail

template <class X>
ECallOutputStruct<ValOf<X>> exec_ECallHostWrite(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii,
                                                Layout l) {
  x.eqz(ii.state - x.konst(11), ORNIX_ECALL_LOC("ECallHostWrite", 103));
  ecall_detail::host_call(x, cycle, ORNIX_ECALL_LOC("ECallHostWrite", 108), ORNIX_ECALL_LOC("ECallHostWrite", 109),
                          [&] { return x.host_write(); }, l);
  return ecall_detail::plain(x, 48);
}

// Plans the transfer: byte cycles (12) while unaligned or for 1..3 bytes, else word cycles (13);
// nothing (48) for a count of 0.
template <class X>
ECallOutputStruct<ValOf<X>> exec_ECallHostReadSetup(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii,
                                                    Layout l) {
  using V = ValOf<X>;
  x.eqz(ii.state - x.konst(10), ORNIX_ECALL_LOC("ECallHostReadSetup", 70));
  const auto h = ecall_detail::host_call(x, cycle, nullptr, ORNIX_ECALL_LOC("ECallHostReadSetup", 76),
                                         [&] { return x.peek_txn_word(); }, l);
  const auto d_addr = exec_DecomposeLow2(x, h.addr.low, l + 52);
  const auto d_count = exec_DecomposeLow2(x, h.count, l + 62);
  const V short_read = exec_Reg(x, d_count.highZero * d_count.low2Nonzero, l + 72);
  const V use_bytes = exec_Reg(x, ecall_detail::either<X>(short_read, d_addr.low2Nonzero), l + 73);
  const V one = x.konst(1);
  const V z = d_count.isZero;
  const V next = x.konst(48) * z + (one - z) * (x.konst(12) * use_bytes + x.konst(13) * (one - use_bytes));
  return {next, h.addr.high * x.konst(16384) + d_addr.high, d_addr.low2, h.count};
}

// Up to four whole words from word address p, L bytes left; idle slots write scratch words.
template <class X>
ECallOutputStruct<ValOf<X>> exec_ECallHostReadWords(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii,
                                                    const ValOf<X>& p, const ValOf<X>& length, Layout l) {
  using V = ValOf<X>;
  x.eqz(ii.state - x.konst(13), ORNIX_ECALL_LOC("ECallHostReadWords", 171));
  const auto d1 = exec_DecomposeLow2(x, length, l);
  const auto d2 = exec_DecomposeLow2(x, d1.high, l + 10);
  const V one = x.konst(1);
  const V big = one - d2.highZero;
  const auto& hot = d2.low2Hot;
  const std::array<V, 4> f = {(one - big) * (hot[1] + hot[2] + hot[3]) + big, (one - big) * (hot[2] + hot[3]) + big,
                              (one - big) * hot[3] + big, big};
  const V n = f[0] + f[1] + f[2] + f[3];
  for (uint32_t i = 0; i < 4; ++i) {
    const Layout slot = l + 20 + 13 * i;
    const V addr = exec_Reg(x, f[i] * (p + x.konst(i)) + (one - f[i]) * x.konst(kHostReadScratch + i), slot);
    exec_NondetMemoryWrite(x, cycle, addr, slot + 1);
  }
  const V z = exec_IsZero(x, d1.high - n, l + 72);
  const V done = exec_Reg(x, (one - d1.low2Nonzero) * z, l + 74);
  const V next = x.konst(48) * done + x.konst(12) * z * (one - done) + x.konst(13) * (one - z) * (one - done);
  return {next, p + n, x.konst(0), length - x.konst(4) * n};
}

// One byte at offset o of word p, L bytes left (at least 1): only that byte may change.
template <class X>
ECallOutputStruct<ValOf<X>> exec_ECallHostReadBytes(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii,
                                                    const ValOf<X>& p, const ValOf<X>& o, const ValOf<X>& length,
                                                    Layout l) {
  using V = ValOf<X>;
  x.eqz(ii.state - x.konst(12), ORNIX_ECALL_LOC("ECallHostReadBytes", 121));
  const V one = x.konst(1);
  const auto d = exec_DecomposeLow2(x, length - one, l);
  const V few = exec_Reg(x, d.highZero * d.low2Nonzero, l + 10);
  const V e3 = exec_IsZero(x, o - x.konst(3), l + 11);
  const V next_p = e3 * (p + one) + (one - e3) * p;
  const V again = exec_Reg(x, ecall_detail::either<X>(few, one - e3), l + 13);
  const V last = exec_IsZero(x, length - one, l + 14);
  const V b0 = exec_NondetBitReg(x, bit_of(x.hint(o), 0), l + 16);
  const V b1 = exec_BitReg(x, (o - b0) * x.konst(inverse_of(2)), l + 17);
  const auto old_word = exec_MemoryRead(x, cycle, p, l + 18).data;
  const auto io = exec_NondetMemoryWrite(x, cycle, p, l + 30);
  const ValU32Struct<V> new_word = {io.cur.dataLow, io.cur.dataHigh};
  mux(
      x, {b1, one - b1},
      [&] { x.eqz(old_word.low - new_word.low, ORNIX_ECALL_LOC("ECallHostReadBytes", 144)); },
      [&] { x.eqz(old_word.high - new_word.high, ORNIX_ECALL_LOC("ECallHostReadBytes", 146)); });
  const auto old_bytes = exec_SplitWord(x, old_word.low * (one - b1) + old_word.high * b1, l + 42);
  const auto new_bytes = exec_SplitWord(x, new_word.low * (one - b1) + new_word.high * b1, l + 46);
  mux(
      x, {b0, one - b0},
      [&] { x.eqz(old_bytes[0] - new_bytes[0], ORNIX_ECALL_LOC("ECallHostReadBytes", 156)); },
      [&] { x.eqz(old_bytes[1] - new_bytes[1], ORNIX_ECALL_LOC("ECallHostReadBytes", 158)); });
  const V next = x.konst(48) * last + (one - last) * (x.konst(12) * again + x.konst(13) * (one - again));
  return {next, next_p, (o + one) * (one - e3), length - one};
}

#undef ORNIX_ECALL_LOC

}  // namespace ornix::circuit::rv32im_v2::components
