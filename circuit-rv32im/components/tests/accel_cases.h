// The environment-call and accelerator cycles with valid records, for the tests that run every
// component: add(AccelCase) with the cycle's transactions, the layout's size and the entries
// that share columns as the Top layout makes them share, and the entries no term of the
// component constrains (memory-argument cells that only the accumulation constrains).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "circuit-rv32im/components/bigint.h"
#include "circuit-rv32im/components/ecall.h"
#include "circuit-rv32im/components/poseidon.h"
#include "circuit-rv32im/components/sha.h"
#include "circuit-rv32im/components/tests/component_rig.h"
#include "circuit-rv32im/components/tests/txn_book.h"

namespace ornix::circuit::rv32im_v2::components::testing {

// One component run for the shared tests. entries is the layout size. aliases maps an entry to the
// entry whose columns it shares. unchecked lists entries no term constrains. txns are the cycle's
// memory transactions, and globals are global cells by index.
struct AccelCase {
  std::string name;
  size_t entries = 192;
  std::map<size_t, size_t> aliases;
  std::set<size_t> unchecked;
  std::vector<cpu::MemoryTransaction> txns;
  std::map<uint16_t, uint32_t> globals;
  bool bigint_bytes = false;  // the witness bytes 1..16
};

namespace accel_cases {

using S = std::set<size_t>;

// Entries [from + k] share the columns of [to + k], k < n.
inline void share(std::map<size_t, size_t>& m, size_t from, size_t to, size_t n) {
  // Later calls overwrite earlier mappings for the same entry.
  for (size_t k = 0; k < n; ++k) m[from + k] = to + k;
}
inline std::map<size_t, size_t> records(std::initializer_list<size_t> arms) {
  std::map<size_t, size_t> m;
  // Each listed arm start shares entries 0..35, so every arm's first 36 entries sit on the same
  // columns as the record.
  for (size_t a : arms) share(m, a, 0, 36);
  return m;
}
// The previous-word cells of the memory writes whose layouts start at `at`.
inline S write_prev(std::initializer_list<size_t> at) {
  S s;
  // A write's previous word occupies its entries 3 and 4.
  for (size_t a : at) s.insert({a + 3, a + 4});
  return s;
}
// The previous and new word cells of nondeterministic writes.
inline S nondet_write(size_t at) { return {at + 3, at + 4, at + 8, at + 9}; }

template <class X>
InstInputStruct<ValOf<X>> inst_input(X& x, uint32_t state) {
  // Only state and mode are set; every other input field is value-initialised.
  InstInputStruct<ValOf<X>> ii{};
  ii.state = x.konst(state);
  ii.mode = x.konst(1);
  return ii;
}

template <class X>
ShaStateStruct<ValOf<X>> sha_state(X& x, uint32_t round, uint32_t seed) {
  // Fixed addresses and two blocks. The three bit words are derived from the seed, so the rows
  // passed as older rows differ from each other. The products wrap modulo 2^32.
  ShaStateStruct<ValOf<X>> s;
  s.stateInAddr = x.konst(0x4000);
  s.stateOutAddr = x.konst(0x4100);
  s.dataAddr = x.konst(0x4200);
  s.blockCount = x.konst(2);
  s.auxAddr = x.konst(0x4400);
  s.rowInState = x.konst(round);
  s.nextState = x.konst(0);
  s.wordBits0 = sha_detail::konst_bits(x, 0x9E3779B9u * seed);
  s.wordBits1 = sha_detail::konst_bits(x, 0x7F4A7C15u * seed + 1);
  s.wordBits2 = sha_detail::konst_bits(x, 0x94D049BBu * seed + 2);
  return s;
}

template <class X>
PoseidonStateStruct<ValOf<X>> p2_state(X& x, uint32_t elems_flag, uint32_t sub_step, uint32_t kind, uint32_t keep) {
  PoseidonStateStruct<ValOf<X>> s;
  s.hasStateAddr = x.konst(keep);
  s.stateAddr = x.konst(0x1000);
  s.outAddr = x.konst(0x1400);
  s.inputIsElems = x.konst(elems_flag);
  s.verifyOut = x.konst(0);
  s.txnKind = x.konst(kind);
  s.nextState = x.konst(18);
  s.subStep = x.konst(sub_step);
  s.inAddr = x.konst(0x2000);
  s.blockCount = x.konst(2);
  s.mode = x.konst(1);
  // Reduced mod kP so each lane is a field element. The same formula gives the memory words the
  // check-out and write-out cases expect.
  for (uint32_t i = 0; i < 24; ++i) s.sponge[i] = x.konst((0x1234567u * (i + 1)) % Fp::kP);
  s.extCheck = {x.konst(5), x.konst(6), x.konst(7), x.konst(8)};
  return s;
}

inline const std::map<uint16_t, uint32_t> kPoint = {{49, 3}, {50, 1}, {51, 4}, {52, 1}};

}  // namespace accel_cases

template <class Add>
void for_each_accel_case(Add&& add) {
  using namespace accel_cases;
  auto base = [](std::string name, size_t entries) {
    AccelCase c;
    c.name = std::move(name);
    c.entries = entries;
    return c;
  };

  // Environment calls.
  {
    TxnBook b;
    // 0x73 is the RISC-V ECALL encoding. The instruction fetch is booked before the a7 read,
    // matching the order the component reads them.
    b.word(0x1000) = 0x73;
    b.set_reg(17, 3);
    b.read(0x1000);
    b.read(kMachineRegA7);
    AccelCase c = base("MachineECall", 30);
    c.txns = b.txns();
    add(c, [](auto& x, Layout l) { exec_MachineECall(x, x.konst(kCycle), inst_input(x, 48), x.konst(0x1000), l); });
  }
  {
    TxnBook b;
    b.set_reg(10, 0x12345678);
    b.read(kMachineRegA0);
    b.read(kMachineRegA1);
    AccelCase c = base("ECallTerminate", 24);
    c.txns = b.txns();
    add(c, [](auto& x, Layout l) { exec_ECallTerminate(x, x.konst(kCycle), inst_input(x, 9), l); });
  }
  // Host write and host read setup book the same transactions: reads of a0..a2, then a write of 7
  // to a0.
  for (const bool read : {false, true}) {
    TxnBook b;
    b.set_reg(10, 1);
    b.set_reg(11, 0x20003);
    b.set_reg(12, 9);
    b.read(kMachineRegA0);
    b.read(kMachineRegA1);
    b.read(kMachineRegA2);
    b.write(kMachineRegA0, 7);
    AccelCase c = base(read ? "ECallHostReadSetup" : "ECallHostWrite", read ? 74 : 52);
    c.txns = b.txns();
    c.unchecked = write_prev({40});
    if (read)
      add(c, [](auto& x, Layout l) { exec_ECallHostReadSetup(x, x.konst(kCycle), inst_input(x, 10), l); });
    else
      add(c, [](auto& x, Layout l) { exec_ECallHostWrite(x, x.konst(kCycle), inst_input(x, 11), l); });
  }
  {
    TxnBook b;
    for (uint32_t a : {0x900u, 0x901u, kHostReadScratch + 2, kHostReadScratch + 3}) b.write(a, 0xA5A5A5A5);
    AccelCase c = base("ECallHostReadWords", 75);
    c.txns = b.txns();
    // Each of the four nondeterministic writes has its layout at 21 + 13i, and none of its word
    // cells is held by a term.
    for (size_t i = 0; i < 4; ++i)
      for (size_t k : nondet_write(21 + 13 * i)) c.unchecked.insert(k);
    add(c, [](auto& x, Layout l) {
      exec_ECallHostReadWords(x, x.konst(kCycle), inst_input(x, 13), x.konst(0x900), x.konst(10), l);
    });
  }
  {
    TxnBook b;
    b.word(0x900) = 0x11223344;
    b.read(0x900);
    // Only byte 1 changes (0x33 to 0xAA). The remaining bytes must come through unchanged from the
    // read.
    b.write(0x900, 0x1122AA44);
    AccelCase c = base("ECallHostReadBytes", 50);
    c.txns = b.txns();
    c.unchecked = {33, 34};  // the write's previous word; its new word is checked against the read
    add(c, [](auto& x, Layout l) {
      exec_ECallHostReadBytes(x, x.konst(kCycle), inst_input(x, 12), x.konst(0x900), x.konst(1), x.konst(2), l);
    });
  }

  // SHA-256.
  {
    TxnBook b;
    // Registers x10..x14 hold 0x10000·r and are read in that order.
    for (uint32_t r = 10; r <= 14; ++r) {
      b.set_reg(r, 0x10000 * r);
      b.read(kMachineRegBase + r);
    }
    AccelCase c = base("ShaEcall", 163);
    c.txns = b.txns();
    // Entries 7..102 are the a, e and message-word bits, as the aliases below place them.
    for (size_t i = 7; i < 103; ++i) c.unchecked.insert(i);  // the zero words carry no check
    add(c, [](auto& x, Layout l) { exec_ShaEcall(x, x.konst(kCycle), l); });
  }
  {
    AccelCase c = base("ShaLoadState", 155);
    TxnBook ordered;
    ordered.word(0x4001) = 0x67452301;
    ordered.word(0x4005) = 0x89ABCDEF;
    // Row counter 2 reads words 3 − 2 and 7 − 2 at stateInAddr 0x4000, then writes them to
    // stateOutAddr 0x4100. Reads are booked before writes.
    const uint32_t wa = ordered.read(0x4001), we = ordered.read(0x4005);
    ordered.write(0x4101, wa);
    ordered.write(0x4105, we);
    c.txns = ordered.txns();
    c.unchecked = write_prev({131, 143});
    add(c, [](auto& x, Layout l) { exec_ShaLoadState(x, x.konst(kCycle), sha_state(x, 2, 1), l); });
  }
  {
    TxnBook b;
    b.word(0x4400 + 5) = 0x428A2F98;
    b.word(0x4200) = 0x80636261;
    // Row counter 5 reads its constant at auxAddr 0x4400 + 5 and its data word at dataAddr 0x4200.
    b.read(0x4405);
    b.read(0x4200);
    AccelCase c = base("ShaLoadData", 237);
    c.txns = b.txns();
    // The message, a and e bits at 129, 161 and 199 share columns with the record's bit words at
    // 71, 7 and 39.
    share(c.aliases, 129, 71, 32);
    share(c.aliases, 161, 7, 32);
    share(c.aliases, 199, 39, 32);
    add(c, [](auto& x, Layout l) {
      exec_ShaLoadData(x, x.konst(kCycle), sha_state(x, 5, 1), sha_state(x, 0, 2), sha_state(x, 0, 3),
                       sha_state(x, 0, 4), l);
    });
  }
  {
    TxnBook b;
    b.word(0x4400 + 16 + 47) = 0xC67178F2;
    // Row counter 47 reads constant 16 + 47 of the table.
    b.read(0x4400 + 16 + 47);
    AccelCase c = base("ShaExpandRound", 231);
    c.txns = b.txns();
    share(c.aliases, 117, 71, 32);
    share(c.aliases, 155, 7, 32);
    share(c.aliases, 193, 39, 32);
    add(c, [](auto& x, Layout l) {
      exec_ShaExpandRound(x, x.konst(kCycle), sha_state(x, 47, 1), sha_state(x, 0, 2), sha_state(x, 0, 3),
                          sha_state(x, 0, 4), sha_state(x, 0, 7), sha_state(x, 0, 15), sha_state(x, 0, 16), l);
    });
  }
  // Row 3 is the last store row, so it also takes the block-count path.
  for (const uint32_t round : {1u, 3u}) {
    TxnBook b;
    // The seed-4 and seed-68 words sum modulo 2^32. They are written byte-swapped, because the
    // component stores the word's most significant byte at the lowest address.
    const uint32_t a = 0x9E3779B9u * 4 + 0x9E3779B9u * 68, e = 0x7F4A7C15u * 4 + 1 + 0x7F4A7C15u * 68 + 1;
    b.write(0x4100 + 3 - round, __builtin_bswap32(a));
    b.write(0x4100 + 7 - round, __builtin_bswap32(e));
    AccelCase c = base(round == 3 ? "ShaStoreState last" : "ShaStoreState", 207);
    c.txns = b.txns();
    share(c.aliases, 107, 7, 32);
    share(c.aliases, 145, 39, 32);
    c.unchecked = write_prev({183, 195});
    for (size_t i = 71; i < 103; ++i) c.unchecked.insert(i);  // the zero message word
    add(c, [round](auto& x, Layout l) {
      exec_ShaStoreState(x, x.konst(kCycle), sha_state(x, round, 1), sha_state(x, 0, 4), sha_state(x, 0, 68), l);
    });
  }

  // Poseidon2.
  {
    TxnBook b;
    b.set_reg(10, 0x4000);
    b.set_reg(11, 0x4800);
    b.set_reg(12, 0x5000);
    // x10..x13 are set to these values and read in register order.
    b.set_reg(13, 0x80000002);
    for (uint32_t r = 10; r <= 13; ++r) b.read(kMachineRegBase + r);
    AccelCase c = base("PoseidonEcall", 90);
    c.txns = b.txns();
    add(c, [](auto& x, Layout l) { exec_PoseidonEcall(x, x.konst(kCycle), x.konst(1), l); });
    AccelCase e = base("PoseidonEntry ecall", poseidon_entry::kSize);
    e.txns = b.txns();
    // Both the paging record arm and the ecall arm share the record columns 0..35.
    e.aliases = records({poseidon_entry::kPagingRecord, poseidon_entry::kEcall});
    add(e, [](auto& x, Layout l) {
      exec_PoseidonEntry(x, x.konst(kCycle), {x.konst(0x104), x.konst(0xC000)}, x.konst(1), l);
    });
    // The paging entry books no transactions.
    AccelCase p = base("PoseidonEntry paging", poseidon_entry::kSize);
    p.aliases = e.aliases;
    add(p, [](auto& x, Layout l) { exec_PoseidonEntry(x, x.konst(kCycle), {x.konst(0), x.konst(0)}, x.konst(3), l); });
  }
  {
    TxnBook b;
    for (uint32_t i = 0; i < 8; ++i) b.word(0x1000 + i) = 0x01020304 * (i + 1);
    for (uint32_t i = 0; i < 8; ++i) b.read(0x1000 + i);
    AccelCase c = base("Poseidon0NextState", 132);
    c.txns = b.txns();
    add(c, [](auto& x, Layout l) { exec_Poseidon0NextState(x, x.konst(kCycle), p2_state(x, 0, 0, 0, 1), l); });
  }
  struct Load {
    const char* name;
    uint32_t elems_flag, sub_step, kind;
  };
  // Input as halves, as words, and as the second step with updates.
  for (const Load& ld : {Load{"PoseidonLoadIn halves", 0, 0, 0}, Load{"PoseidonLoadIn words", 1, 0, 1},
                         Load{"PoseidonLoadIn second", 1, 1, 2}}) {
    TxnBook b;
    for (uint32_t i = 0; i < 8; ++i) b.word(0x2000 + i) = 0x00070009 * (i + 1);
    for (uint32_t i = 0; i < 8; ++i) {
      // kind 2 books read-then-write updates; the other kinds book plain reads.
      if (ld.kind == 2)
        b.update(0x2000 + i, 0x00050003 * i);
      else
        b.read(0x2000 + i);
    }
    AccelCase c = base(ld.name, poseidon_load::kSize);
    c.txns = b.txns();
    c.globals = kPoint;
    c.aliases = records({36, 36 + poseidon_load::kArm, 36 + 2 * poseidon_load::kArm});
    // The active arm index is elems_flag + sub_step: 0 halves, 1 words, 2 second.
    const size_t arm = 36 + (ld.elems_flag + ld.sub_step) * poseidon_load::kArm;
    for (size_t i = 0; i < 8; ++i) {
      // Each of the eight words has 48 entries in the arm, and each kind's transaction starts 12
      // entries further in.
      const size_t get = arm + 39 + 48 * i + 12 * ld.kind;
      if (ld.kind == 1) c.unchecked.insert(get + 2);  // a page-in's previous cycle only enters the sum
      if (ld.kind == 2) c.unchecked.insert({get + 3, get + 4, get + 8, get + 9});  // update halves
    }
    add(c, [ld](auto& x, Layout l) {
      exec_PoseidonLoadIn(x, x.konst(kCycle), p2_state(x, ld.elems_flag, ld.sub_step, ld.kind, 0), l);
    });
  }
  for (const uint32_t step : {2u, 7u}) {
    AccelCase c = base(step == 7 ? "Poseidon1FullRound last" : "Poseidon1FullRound", 98);
    add(c, [step](auto& x, Layout l) { exec_Poseidon1FullRound(x, p2_state(x, 1, step, 0, 0), l); });
  }
  {
    TxnBook b;
    for (uint32_t i = 0; i < 8; ++i) b.word(0x1400 + i) = (0x1234567u * (i + 1)) % Fp::kP;
    for (uint32_t i = 0; i < 8; ++i) b.read(0x1400 + i);
    AccelCase c = base("PoseidonCheckOut", 134);
    c.txns = b.txns();
    add(c, [](auto& x, Layout l) { exec_PoseidonCheckOut(x, x.konst(kCycle), p2_state(x, 1, 0, 1, 0), l); });
  }
  for (const bool digest : {true, false}) {
    TxnBook b;
    // The digest writes sponge lanes 0..7 to outAddr 0x1400. The write-out writes lanes 16..23 to
    // stateAddr 0x1000.
    const uint32_t at = digest ? 0x1400 : 0x1000, from = digest ? 0 : 16;
    for (uint32_t i = 0; i < 8; ++i) b.write(at + i, (0x1234567u * (from + i + 1)) % Fp::kP);
    AccelCase c = base(digest ? "PoseidonDoOutStep" : "Poseidon0WriteOut", digest ? 223 : 220);
    c.txns = b.txns();
    // Each write's previous-word halves, at entries 11 + 3 and 11 + 4 of its 23-entry slot.
    for (size_t i = 0; i < 8; ++i) c.unchecked.insert({36 + 23 * i + 11 + 3, 36 + 23 * i + 11 + 4});
    if (digest) c.unchecked.insert(222);  // the inverse: nothing here checks the product
    if (digest)
      add(c, [](auto& x, Layout l) { exec_PoseidonDoOutStep(x, x.konst(kCycle), p2_state(x, 1, 0, 0, 1), l); });
    else
      add(c, [](auto& x, Layout l) { exec_Poseidon0WriteOut(x, x.konst(kCycle), p2_state(x, 1, 0, 0, 1), l); });
  }

  // Big integers.
  {
    TxnBook b;
    b.set_reg(5, 1);
    // x5 = 1 and x7 = 0x20000, read in that order.
    b.set_reg(7, 0x20000);
    b.read(kMachineRegBase + 5);
    b.read(kMachineRegBase + 7);
    AccelCase c = base("BigIntEcall", 46);
    c.txns = b.txns();
    add(c, [](auto& x, Layout l) { exec_BigIntEcall(x, x.konst(kCycle), l); });
  }
  struct Step {
    const char* name;
    uint32_t inst;
    int kind;  // 0 read, 1 write, 2 witness only
  };
  for (const Step& st : {Step{"BigIntStep read", 0x006A0002, 0}, Step{"BigIntStep write", 0x15EA0001, 1},
                         Step{"BigIntStep witness", 0x210A0003, 2}}) {
    TxnBook b;
    b.word(0x8000) = st.inst;
    b.set_reg(10, 0x00100000);
    b.read(0x8000);
    b.read(kMachineRegBase + 10);
    // 0x40000 is x10's 0x00100000 divided by 4, offset by four words per unit of the instruction's
    // low half. For example, 0x006A0002 gives 0x40008.
    const uint32_t w = 0x40000 + 4 * (st.inst & 0xFFFF);
    for (uint32_t i = 0; i < 4 && st.kind != 2; ++i) {
      b.word(w + i) = 0x0D0C0B0A + i;
      if (st.kind == 0)
        b.read(w + i);
      else
        b.write(w + i, 0x04030201 + 0x04040404 * i);
    }
    AccelCase c = base(st.name, bigint_step::kSize);
    c.txns = b.txns();
    c.bigint_bytes = true;
    // For writes, the previous-word halves of each of the four writes (at 243 + 42 + 12i) are
    // unchecked.
    if (st.kind == 1)
      for (size_t i = 0; i < 4; ++i) c.unchecked.insert({243 + 42 + 12 * i + 3, 243 + 42 + 12 * i + 4});
    add(c, [](auto& x, Layout l) {
      // A zeroed record with pc 0x7FFF and mode 1. The step then reads the instruction booked at
      // 0x8000.
      BigIntStateStruct<ValOf<std::remove_reference_t<decltype(x)>>> prev;
      prev.fill(x.konst(0));
      prev[bigint_field::kPc] = x.konst(0x7FFF);
      prev[bigint_field::kMode] = x.konst(1);
      exec_BigIntStep(x, x.konst(kCycle), prev, l);
    });
  }
}

}  // namespace ornix::circuit::rv32im_v2::components::testing
