// Argument entries: runs of register cells whose first cell is a count, which the
// accumulation turns into one term each (byte and half-word lookups, memory transactions,
// cycle values), and the registers and checks built on them.
#pragma once

#include <array>

#include "circuit-rv32im/components/registers.h"

namespace ornix::circuit::rv32im_v2::components {

template <class V>
struct CountValue {  // LookupArgU8, LookupArgU16, CycleArgEntry
  V count;
  V value;
};

template <class V>
struct MemoryArgRecord {
  V count;
  V addr;
  V cycle;
  V dataLow;
  V dataHigh;
};

namespace args_detail {

template <uint32_t kTable, class X>
CountValue<ValOf<X>> lookup_arg(X& x, Fp count, Fp value, Layout l) {
  const ValOf<X> c = exec_NondetReg(x, count, l);
  const ValOf<X> v = exec_NondetReg(x, value, l + 1);
  if constexpr (X::kWitness) {
    x.lookup_count(kTable, v, c);
    x.check_message(Fp(1) - inRange(Fp(0), v, Fp(1u << kTable)), "value out of range!");
  }
  return {c, v};
}

}  // namespace args_detail

template <class X>
CountValue<ValOf<X>> exec_LookupArgU8(X& x, Fp count, Fp value, Layout l) {
  return args_detail::lookup_arg<8>(x, count, value, l);
}
template <class X>
CountValue<ValOf<X>> exec_LookupArgU16(X& x, Fp count, Fp value, Layout l) {
  return args_detail::lookup_arg<16>(x, count, value, l);
}

template <class X>
MemoryArgRecord<ValOf<X>> exec_MemoryArgEntry(X& x, Fp count, Fp addr, Fp cycle, ValU32Struct<Fp> data, Layout l) {
  MemoryArgRecord<ValOf<X>> r{exec_NondetReg(x, count, l), exec_NondetReg(x, addr, l + 1),
                              exec_NondetReg(x, cycle, l + 2), exec_NondetReg(x, data.low, l + 3),
                              exec_NondetReg(x, data.high, l + 4)};
  if constexpr (X::kWitness) x.memory_hook(r.addr, r.cycle, r.dataLow, r.dataHigh, r.count);
  return r;
}

template <class X>
CountValue<ValOf<X>> exec_CycleArgEntry(X& x, Fp count, Fp cycle, Layout l) {
  const ValOf<X> c = exec_NondetReg(x, count, l);
  const ValOf<X> v = exec_NondetReg(x, cycle, l + 1);
  if constexpr (X::kWitness) x.lookup_count(0, v, c);
  return {c, v};
}

namespace args_detail {

// A lookup entry of count 1 and its value; checked: the value equals v.
template <uint32_t kTable, class X>
ValOf<X> nondet_lookup_reg(X& x, Fp v, const char* location, Layout l) {
  const auto e = lookup_arg<kTable>(x, Fp(1), v, l);
  x.eqz(e.count - x.konst(1), location);
  return e.value;
}
template <uint32_t kTable, class X>
ValOf<X> lookup_reg(X& x, const ValOf<X>& v, const char* nondet_location, const char* location, Layout l) {
  const ValOf<X> r = nondet_lookup_reg<kTable>(x, x.hint(v), nondet_location, l);
  x.eqz(r - v, location);
  return r;
}

constexpr const char* kNondetU8Loc = "NondetU8Reg(qalgen/circuit/rv32im/v2/dsl/lookups.qal:19)";
constexpr const char* kNondetU16Loc = "NondetU16Reg(qalgen/circuit/rv32im/v2/dsl/lookups.qal:43)";

}  // namespace args_detail

template <class X>
ValOf<X> exec_NondetU8Reg(X& x, Fp v, Layout l) {
  return args_detail::nondet_lookup_reg<8>(x, v, args_detail::kNondetU8Loc, l);
}
template <class X>
ValOf<X> exec_U8Reg(X& x, const ValOf<X>& v, Layout l) {
  return args_detail::lookup_reg<8>(x, v, args_detail::kNondetU8Loc,
                                    "U8Reg(qalgen/circuit/rv32im/v2/dsl/lookups.qal:27)", l);
}
template <class X>
ValOf<X> exec_NondetU16Reg(X& x, Fp v, Layout l) {
  return args_detail::nondet_lookup_reg<16>(x, v, args_detail::kNondetU16Loc, l);
}
template <class X>
ValOf<X> exec_U16Reg(X& x, const ValOf<X>& v, Layout l) {
  return args_detail::lookup_reg<16>(x, v, args_detail::kNondetU16Loc,
                                     "U16Reg(qalgen/circuit/rv32im/v2/dsl/lookups.qal:51)", l);
}

template <class X>
std::array<ValOf<X>, 16> exec_NondetU8RegArray(X& x, const std::array<Fp, 16>& bytes, Layout l) {
  std::array<ValOf<X>, 16> out;
  for (size_t i = 0; i < 16; ++i) out[i] = exec_NondetU8Reg(x, bytes[i], l + 2 * i);
  return out;
}

template <class X>
std::array<ValOf<X>, 16> exec_BigIntWitnessBytes(X& x, Layout l) {
  return exec_NondetU8RegArray(x, x.big_int_bytes(), l);
}

// a = low + 65536 * high with a half-word low and a byte high.
template <class X>
void exec_SplitU24(X& x, const ValOf<X>& a, Layout l) {
  const ValOf<X> low = exec_NondetU16Reg(x, Fp(canonical(x.hint(a)) & 0xFFFF), l);
  exec_U8Reg(x, (a - low) * x.konst(inverse_of(65536)), l + 2);
}

template <class X>
void exec_IsCycle(X& x, const ValOf<X>& v, Layout l) {
  const auto e = exec_CycleArgEntry(x, Fp(1), x.hint(v), l);
  x.eqz(e.count - x.konst(1), "IsCycle(qalgen/circuit/rv32im/v2/dsl/mem.qal:61)");
  x.eqz(e.value - v, "IsCycle(qalgen/circuit/rv32im/v2/dsl/mem.qal:62)");
}

// retiring: the entry of the previous access (count -1); fresh: this access (count +1).
template <class X>
void exec_CheckTxnOrder(X& x, const MemoryArgRecord<ValOf<X>>& retiring, const MemoryArgRecord<ValOf<X>>& fresh,
                        Layout l) {
  exec_IsCycle(x, fresh.cycle - retiring.cycle - x.konst(1), l);
}

// The table row of the row's cycle c: entries for the values 2c and 2c + 1, each with minus
// the number of its uses.
template <class X>
void exec_DoCycleTable(X& x, const ValOf<X>& cycle, Layout l) {
  const ValOf<X> c0 = x.konst(2) * cycle;
  const ValOf<X> c1 = c0 + x.konst(1);
  const auto first = exec_CycleArgEntry(x, -x.cycle_table_count(c0), x.hint(c0), l);
  const auto second = exec_CycleArgEntry(x, -x.cycle_table_count(c1), x.hint(c1), l + 2);
  x.eqz(first.value - c0, "DoCycleTable(qalgen/circuit/rv32im/v2/dsl/inst.qal:21)");
  x.eqz(second.value - c1, "DoCycleTable(qalgen/circuit/rv32im/v2/dsl/inst.qal:22)");
}

}  // namespace ornix::circuit::rv32im_v2::components
