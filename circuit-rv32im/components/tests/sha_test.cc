// The SHA-256 cycles in witness mode: the normalisation of half sums into bits, the byte order
// of loads and stores, the state machine, and whole ecall runs against the project's own
// SHA-256 compression.
#include <gtest/gtest.h>

#include <deque>

#include "circuit-rv32im/components/sha.h"
#include "circuit-rv32im/components/tests/component_rig.h"
#include "circuit-rv32im/components/tests/txn_book.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

// Tests the SHA-256 components one cycle at a time in fresh rigs, then chains them through ShaRun.
// The components work on big-endian words while a memory word holds its bytes lowest address
// first, so memory_word byte-swaps between the two and word_of and bits_of convert between words
// and bit records. cycle_of clears the book's transactions, records one cycle's accesses and runs
// one component. ShaRun feeds each record forward by nextState until 48, keeping past records
// because expansion and store cycles read records up to 68 cycles back.
const std::string kFail = "[2]: eqz failure at: ";
// This failure appears when a half sum's carry is too large to unpack, as in the failing rows of
// HalfSumsNormaliseModulo2To32.
const std::string kUnpackFail =
    kFail +
    "loc(callsite( EqArr ( qalgen/circuit/rv32im/v2/dsl/arr.qal :32:11) at  UnpackReg ( "
    "qalgen/circuit/rv32im/v2/dsl/pack.qal :36:14)))";

using State = ShaStateStruct<Fp>;

// Bit i of the record becomes bit i of the word, and each cell should hold 0 or 1.
uint32_t word_of(const Bits32<Fp>& b) {
  uint32_t w = 0;
  for (size_t i = 0; i < 32; ++i) w |= b[i].as_u32() << i;
  return w;
}
Bits32<Fp> bits_of(uint32_t w) {
  Bits32<Fp> b;
  for (size_t i = 0; i < 32; ++i) b[i] = Fp((w >> i) & 1);
  return b;
}
uint32_t memory_word(uint32_t sha_word) { return __builtin_bswap32(sha_word); }

TEST(ShaStateBitsTest, HalfSumsNormaliseModulo2To32) {
  struct Case {
    uint32_t low, high;
    uint32_t word;
    std::string failure;
  };
  // A word is low + 65536 * high modulo 2^32; for 0x12345 and 0x6789 the low carry of 1 moves up,
  // giving 0x678A2345.
  const Case cases[] = {
      {0, 0, 0, ""},
      {0x10000, 0xFFFF, 0, ""},  // 0xFFFFFFFF + 1: the carry out of bit 31 is dropped
      {7 * 65535, 7 * 65535, static_cast<uint32_t>(7ull * 65535 * 65537), ""},
      {0x12345, 0x6789, 0x678A2345, ""},
      {8 * 65536, 0, 0, kUnpackFail},  // the fourth carry bit is never extracted
      {0, 8 * 65536, 0, kUnpackFail},
      {0, 8 * 65536 - 6, 0xFFFA0000, ""},  // the high carry is dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low);
    Rig rig;
    Bits32<Fp> bits{};
    // failure_of gives the witness failure as text, empty on success.
    const std::string failure = failure_of([&] {
      bits = rig.witness([&](WitnessMode& x) { return exec_ShaStateBits(x, {Fp(c.low), Fp(c.high)}, rig.layout()); });
    });
    EXPECT_EQ(failure, c.failure);
    if (c.failure.empty()) { EXPECT_EQ(word_of(bits), c.word); }
  }
}

// Runs one SHA cycle over a fresh rig: `accesses` records the cycle's transactions in the
// book, `body` runs the component.
template <class Access, class Body>
State cycle_of(TxnBook& book, Access&& accesses, Body&& body, std::string* failure = nullptr) {
  // Memory words stay in the book across cycles; only this cycle's accesses reach the rig.
  book.clear_txns();
  accesses();
  Rig rig;
  rig.set_txns(book.txns());
  State out{};
  // On failure out keeps its default value.
  const std::string f = failure_of([&] { out = rig.witness([&](WitnessMode& x) { return body(x, rig.layout()); }); });
  // Without a failure pointer the cycle must succeed.
  if (failure != nullptr)
    *failure = f;
  else
    EXPECT_EQ(f, "");
  return out;
}

State base_state(uint32_t in, uint32_t out, uint32_t data, uint32_t count, uint32_t k, uint32_t round) {
  State s{};
  s.stateInAddr = Fp(in);
  s.stateOutAddr = Fp(out);
  s.dataAddr = Fp(data);
  s.blockCount = Fp(count);
  s.auxAddr = Fp(k);
  s.rowInState = Fp(round);
  s.nextState = Fp(0);
  // Zeroed bit records make word_of read 0 from each unset word.
  s.wordBits0 = s.wordBits1 = s.wordBits2 = bits_of(0);
  return s;
}

TEST(ShaLoadStateTest, WordsBigEndianAndTheLastCycleChoosesTheNextState) {
  struct Case {
    uint32_t round, count;
    uint32_t next, next_round;
  };
  // Round 3 moves to 34 while blocks remain and to 48 when the count is 0; the earlier rounds
  // tested stay in 33 with the next round.
  for (const Case& c : {Case{0, 1, 33, 1}, Case{2, 0, 33, 3}, Case{3, 1, 34, 0}, Case{3, 0, 48, 0}}) {
    SCOPED_TRACE(c.round);
    TxnBook book;
    const uint32_t in = 0x100, out = 0x200;
    // Round r reads words 3 - r and 7 - r, so the four rounds cover the words in reverse order.
    book.word(in + 3 - c.round) = 0x67452301;  // bytes 01 23 45 67 at increasing addresses
    book.word(in + 7 - c.round) = 0xFFFFFFFF;
    const State prev = base_state(in, out, 0x300, c.count, 0x400, c.round);
    const State s = cycle_of(
        book,
        [&] {
          // Both reads come before both copies written to the output state.
          const uint32_t a = book.read(in + 3 - c.round), e = book.read(in + 7 - c.round);
          book.write(out + 3 - c.round, a);
          book.write(out + 7 - c.round, e);
        },
        [&](WitnessMode& x, Layout l) { return exec_ShaLoadState(x, Fp(kCycle), prev, l); });
    // Memory 0x67452301 becomes bits 0x01234567, the byte swap.
    EXPECT_EQ(word_of(s.wordBits0), 0x01234567u);
    EXPECT_EQ(word_of(s.wordBits1), 0xFFFFFFFFu);
    EXPECT_EQ(word_of(s.wordBits2), 0u);
    EXPECT_EQ(s.nextState, Fp(c.next));
    EXPECT_EQ(s.rowInState, Fp(c.next_round));
    EXPECT_EQ(s.blockCount, Fp(c.count));
  }
}

TEST(ShaLoadStateTest, CopyMustBeTheWordRead) {
  TxnBook book;
  book.word(0x103) = 5;
  std::string failure;
  cycle_of(
      book,
      [&] {
        // Each write follows its own read, and the first copy is off by one.
        book.write(0x203, book.read(0x103) + 1);
        book.write(0x207, book.read(0x107));
      },
      [&](WitnessMode& x, Layout l) { return exec_ShaLoadState(x, Fp(kCycle), base_state(0x100, 0x200, 0, 1, 0, 0), l); },
      &failure);
  // The reads come first in the preflight order the component expects: a, e, then the writes.
  EXPECT_EQ(failure, "memory peek not in preflight");
  TxnBook ordered;
  ordered.word(0x103) = 5;
  cycle_of(
      ordered,
      [&] {
        const uint32_t a = ordered.read(0x103), e = ordered.read(0x107);
        ordered.write(0x203, a + 1);
        ordered.write(0x207, e);
      },
      [&](WitnessMode& x, Layout l) { return exec_ShaLoadState(x, Fp(kCycle), base_state(0x100, 0x200, 0, 1, 0, 0), l); },
      &failure);
  // In preflight order the wrong copy is caught by the memory write check.
  EXPECT_EQ(failure, kFail + "MemoryWrite(qalgen/circuit/rv32im/v2/dsl/mem.qal:99)");
}

TEST(ShaLoadDataTest, MessageWordUnpackedBigEndian) {
  TxnBook book;
  const uint32_t k = 0x400, data = 0x300;
  // The word at k + round is read before the message word.
  book.word(k + 15) = 0x428A2F98;
  book.word(data) = 0x80636261;  // bytes 61 62 63 80
  const State prev = base_state(0x100, 0x200, data, 1, k, 15);
  const State s = cycle_of(
      book,
      [&] {
        book.read(k + 15);
        book.read(data);
      },
      [&](WitnessMode& x, Layout l) { return exec_ShaLoadData(x, Fp(kCycle), prev, prev, prev, prev, l); });
  EXPECT_EQ(word_of(s.wordBits2), 0x61626380u);
  // Round 15 advances the data pointer by one word, resets the round and moves to 35.
  EXPECT_EQ(s.dataAddr, Fp(data + 1));
  EXPECT_EQ(s.rowInState, Fp(0));
  EXPECT_EQ(s.nextState, Fp(35));
}

TEST(ShaStoreStateTest, AddsAndWritesBigEndian) {
  struct Case {
    uint32_t round, count;
    uint32_t a4, a68, e4, e68;
    uint32_t next, next_count;
  };
  const Case cases[] = {
      {0, 1, 0xFFFFFFFF, 1, 0x11223344, 0, 36, 1},
      {3, 1, 1, 2, 3, 4, 48, 0},
      {3, 3, 1, 2, 3, 4, 34, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.round * 10 + c.count);
    TxnBook book;
    const uint32_t out = 0x200;
    State s1 = base_state(0x100, out, 0x300, c.count, 0x400, c.round), s4 = s1, s68 = s1;
    s4.wordBits0 = bits_of(c.a4);
    s68.wordBits0 = bits_of(c.a68);
    s4.wordBits1 = bits_of(c.e4);
    s68.wordBits1 = bits_of(c.e68);
    // The sums wrap in uint32_t, matching the component's addition modulo 2^32.
    const uint32_t a = c.a4 + c.a68, e = c.e4 + c.e68;
    const State s = cycle_of(
        book,
        [&] {
          book.write(out + 3 - c.round, memory_word(a));
          book.write(out + 7 - c.round, memory_word(e));
        },
        [&](WitnessMode& x, Layout l) { return exec_ShaStoreState(x, Fp(kCycle), s1, s4, s68, l); });
    EXPECT_EQ(word_of(s.wordBits0), a);
    EXPECT_EQ(word_of(s.wordBits1), e);
    // Round 0 moves to 36; round 3 decrements blockCount and ends at 48 when it reaches 0, or
    // loads the next block at 34 otherwise.
    EXPECT_EQ(s.nextState, Fp(c.next));
    EXPECT_EQ(s.blockCount, Fp(c.next_count));
  }
  // 0x11223344 sits in memory as halves 0x2211 (low) and 0x4433 (high).
  EXPECT_EQ(memory_word(0x11223344), 0x44332211u);
}

// A whole ecall run: registers a0..a4 hold byte addresses and the block count; the cycles run
// by state until the run returns to state 48.
struct ShaRun {
  TxnBook book;
  // history[0] is the newest record.
  std::deque<State> history;  // newest first
  size_t cycles = 0;

  // n counts from 1, so back(1) is the latest record.
  const State& back(size_t n) const { return history[n - 1]; }

  void run() {
    history.push_front(cycle_of(
        book,
        [&] {
          // The ecall reads registers 10 to 14 in order.
          for (uint32_t r = 10; r <= 14; ++r) book.read(kMachineRegBase + r);
        },
        [&](WitnessMode& x, Layout l) { return exec_ShaEcall(x, Fp(kCycle), l); }));
    cycles = 1;
    while (history.front().nextState != Fp(48)) {
      // Bounds a run that never reaches 48.
      ASSERT_LT(cycles, 2000u);
      const State s1 = back(1);
      const uint32_t r = s1.rowInState.as_u32();
      const uint32_t in = s1.stateInAddr.as_u32(), out = s1.stateOutAddr.as_u32(), k = s1.auxAddr.as_u32();
      State next;
      switch (s1.nextState.as_u32()) {
        case 33:
          next = cycle_of(
              book,
              [&] {
                const uint32_t a = book.read(in + 3 - r), e = book.read(in + 7 - r);
                book.write(out + 3 - r, a);
                book.write(out + 7 - r, e);
              },
              [&](WitnessMode& x, Layout l) { return exec_ShaLoadState(x, Fp(kCycle), s1, l); });
          break;
        case 34:
          next = cycle_of(
              book,
              [&] {
                book.read(k + r);
                book.read(s1.dataAddr.as_u32());
              },
              [&](WitnessMode& x, Layout l) {
                // Message loads receive the three records before the latest one.
                return exec_ShaLoadData(x, Fp(kCycle), s1, back(2), back(3), back(4), l);
              });
          break;
        case 35:
          next = cycle_of(
              book, [&] { book.read(k + 16 + r); },
              [&](WitnessMode& x, Layout l) {
                // Expansion reads records 1, 2, 3, 4, 7, 15 and 16 cycles back.
                return exec_ShaExpandRound(x, Fp(kCycle), s1, back(2), back(3), back(4), back(7), back(15), back(16),
                                           l);
              });
          break;
        case 36: {
          // The copy written to memory must equal the component's sum, so the book computes it
          // from the same two records.
          const uint32_t a = word_of(back(4).wordBits0) + word_of(back(68).wordBits0);
          const uint32_t e = word_of(back(4).wordBits1) + word_of(back(68).wordBits1);
          next = cycle_of(
              book,
              [&] {
                book.write(out + 3 - r, memory_word(a));
                book.write(out + 7 - r, memory_word(e));
              },
              [&](WitnessMode& x, Layout l) { return exec_ShaStoreState(x, Fp(kCycle), s1, back(4), back(68), l); });
          break;
        }
        default:
          FAIL() << "state " << s1.nextState.as_u32();
      }
      history.push_front(next);
      // Keeping 80 covers the deepest look back, back(68).
      if (history.size() > 80) history.pop_back();
      ++cycles;
    }
  }
};

TEST(ShaRunTest, BlocksCompressLikeTheNativeHash) {
  constexpr uint32_t kIn = 0x4000, kOut = 0x4100, kData = 0x4200, kK = 0x4400;
  struct Case {
    std::string message;  // padded into whole blocks
    bool same_in_out;
  };
  // An empty message pads to one block; 64 bytes pad to 128, or two blocks; 119 bytes plus 0x80
  // make 120, already 56 mod 64, so the 8 length bytes bring it to 128 and two blocks.
  for (const Case& c : {Case{"", false}, Case{"abc", false}, Case{std::string(64, 'x'), true},
                        Case{std::string(119, 'q'), false}}) {
    SCOPED_TRACE(c.message.size());
    std::vector<uint8_t> padded(c.message.begin(), c.message.end());
    padded.push_back(0x80);
    while (padded.size() % 64 != 56) padded.push_back(0);
    const uint64_t bits = 8ull * c.message.size();
    for (int i = 7; i >= 0; --i) padded.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    const uint32_t blocks = static_cast<uint32_t>(padded.size() / 64);

    ShaRun run;
    // same_in_out makes the output overwrite the input state.
    const uint32_t out = c.same_in_out ? kIn : kOut;
    // The initial words are byte-swapped so that the component reads the SHA-256 words.
    for (uint32_t i = 0; i < 8; ++i) run.book.word(kIn + i) = memory_word(kSha256Init[i]);
    for (uint32_t i = 0; i < 64; ++i) run.book.word(kK + i) = kSha256RoundConstants[i];
    // Message bytes go in low byte first, so byte i lands in word i / 4 at bits 8 * (i % 4).
    for (size_t i = 0; i < padded.size(); i += 4)
      run.book.word(kData + static_cast<uint32_t>(i / 4)) =
          padded[i] | padded[i + 1] << 8 | padded[i + 2] << 16 | static_cast<uint32_t>(padded[i + 3]) << 24;
    run.book.set_reg(10, kIn * 4);
    run.book.set_reg(11, out * 4);
    run.book.set_reg(12, kData * 4);
    run.book.set_reg(13, 0x00010000 | blocks);  // only the low half is the count
    run.book.set_reg(14, kK * 4);
    run.run();
    // For two blocks this is 1 + 4 + 136 = 141 cycles.
    EXPECT_EQ(run.cycles, 1 + 4 + 68 * blocks);

    // The native hash pads the raw message itself, and its digest is compared word by word after
    // the byte swap into memory order.
    const Digest want = sha256_hash_bytes(std::span(reinterpret_cast<const uint8_t*>(c.message.data()), c.message.size()));
    const Sha256State words = sha256_digest_to_state(want);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(run.book.word(out + i), memory_word(words[i])) << i;
  }
}

TEST(ShaRunTest, NoBlockCopiesTheState) {
  ShaRun run;
  for (uint32_t i = 0; i < 8; ++i) run.book.word(0x4000 + i) = 0x01010101 * (i + 1);
  run.book.set_reg(10, 0x4000 * 4);
  run.book.set_reg(11, 0x4100 * 4);
  // A count of 0, with a2 and a4 left unset.
  run.book.set_reg(13, 0);
  run.run();
  // The ecall plus four state copies, after which round 3 with count 0 ends at 48.
  EXPECT_EQ(run.cycles, 5u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(run.book.word(0x4100 + i), 0x01010101u * (i + 1));
}

TEST(ShaInvalidTest, AlwaysFails) {
  Rig rig;
  EXPECT_EQ(failure_of([&] { rig.witness([&](WitnessMode& x) { exec_ShaInvalid(x); }); }),
            kFail + "ShaInvalid(qalgen/circuit/rv32im/v2/dsl/inst_sha.qal:33)");
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
