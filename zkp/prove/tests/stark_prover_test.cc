// The prover's transcript and the invariants of group commitment.
#include "zkp/prove/stark_prover.h"

#include <gtest/gtest.h>

#include <vector>

#include "zkp/core/hash/poseidon2.h"
#include "zkp/prove/tests/test_circuit.h"

namespace ornix {
namespace {

using testing::FibCircuit;
using testing::FibSystem;
using testing::FibWitness;

// A WriteIop stores each value exactly as it is held: a plain word as is, a field element as its
// raw word, an extension element as its four raw components in order, and a digest as its eight
// words. The expected seal below is built the same way.
TEST(WriteIopTest, WordsGoInAsHeld) {
  WriteIop iop(*poseidon2_hash_suite().rng);
  const uint32_t version = 2;
  iop.write_words(std::span<const uint32_t>(&version, 1));
  const Fp one = Fp::one();
  iop.write_elems(std::span<const Fp>(&one, 1));
  const FpExt e(Fp(1), Fp(2), Fp(3), Fp(4));
  iop.write_ext_elems(std::span<const FpExt>(&e, 1));
  Digest d;
  for (uint32_t i = 0; i < 8; ++i) d.words[i] = 100 + i;
  iop.write_digests(std::span<const Digest>(&d, 1));
  std::vector<uint32_t> expect = {2, 0x0FFFFFFE, Fp(1).raw(), Fp(2).raw(), Fp(3).raw(), Fp(4).raw()};
  for (uint32_t i = 0; i < 8; ++i) expect.push_back(100 + i);
  EXPECT_EQ(iop.take_proof(), expect);
}

// The query phase writes a proof in tens of thousands of short pieces: the words must move to
// new storage only a logarithmic number of times, not on every write.
TEST(WriteIopTest, ManyShortWritesMoveTheProofRarely) {
  WriteIop iop(*poseidon2_hash_suite().rng);
  Digest d;
  const Fp e = Fp(7);
  int moves = 0;
  const uint32_t* where = nullptr;
  // Each pass writes one digest and one element, which is 9 words. After 20000 passes the seal
  // holds 180,000 words. Because make_room at least doubles the capacity whenever it grows,
  // reaching that size takes only about 16 moves, well under the bound of 40.
  for (int i = 0; i < 20000; ++i) {
    iop.write_digests(std::span<const Digest>(&d, 1));
    iop.write_elems(std::span<const Fp>(&e, 1));
    // A change in the data pointer means the vector's storage was moved.
    if (iop.proof().data() != where) ++moves, where = iop.proof().data();
  }
  EXPECT_EQ(iop.size(), 20000u * 9);
  EXPECT_LT(moves, 40);
}

// The writer mixes two info digests and then the header digest. The reader must mix the same
// digests in the same order, or the challenges it draws will differ.
TEST(WriteIopTest, HeaderAndTagsReplayInTheVerifier) {
  const HashSuite suite = poseidon2_hash_suite();
  WriteIop iop(*suite.rng);
  absorb_protocol_infos(iop, *suite.hashfn, ProtocolInfo("FIBTEST:v1______"));
  std::vector<Fp> outputs = {Fp(5), Fp(6)};
  write_seal_header(iop, *suite.hashfn, outputs, 11);
  const FpExt drawn = iop.random_ext_elem();
  std::vector<uint32_t> seal = iop.take_proof();
  // The seal holds two outputs and the po2 word. The header digest was only mixed into the
  // generator, not written to the seal.
  ASSERT_EQ(seal.size(), 3u);
  EXPECT_EQ(seal[2], 11u);

  // The po2 word is read back as a field element. The drawn values match only if that element
  // hashes the same as the writer's Fp::from_raw(po2).
  ReadIop read(seal, *suite.rng);
  for (const ProtocolInfo& info : {kProofSystemInfo, ProtocolInfo("FIBTEST:v1______")})
    read.commit(suite.hashfn->hash_elem_slice(protocol_info_encode(info)));
  auto words = read.read_elems(3);
  ASSERT_TRUE(words.ok());
  read.commit(suite.hashfn->hash_elem_slice(*words));
  EXPECT_EQ(read.random_ext_elem(), drawn);
}

// With po2 6 there are 64 rows. FibCircuit{1} has one payload column, so the data group is 4
// columns wide.
struct ProverFixture : ::testing::Test {
  CpuHal hal{poseidon2_hash_suite()};
  FibSystem system{FibCircuit{1}};
  static constexpr size_t kPo2 = 6;
  FibWitness witness{hal, system.circuit(), kPo2, Fp(1), Fp(1)};
};

// A group's data may be committed only once. The second commit of the same group stops the
// process.
TEST_F(ProverFixture, GroupCommittedTwiceStops) {
  StarkProver prover(hal, system, system.taps());
  prover.set_po2(kPo2);
  prover.commit_group(kRegisterGroupData, witness.data());
  EXPECT_DEATH(prover.commit_group(kRegisterGroupData, witness.data()), "Attempted to commit group data more than once");
}

// Both bad shapes are caught before any word is written. w*64+1 is not a multiple of the width.
// 2*w*64 is a multiple, but it gives 128 rows against 64 cycles. The seal therefore stays empty.
TEST_F(ProverFixture, TraceOfTheWrongShapeStopsBeforeWriting) {
  StarkProver prover(hal, system, system.taps());
  prover.set_po2(kPo2);
  const size_t w = system.taps().group_width(kRegisterGroupData);
  CpuBuffer<Fp> longer = hal.new_elem_buffer("data", w * (size_t(1) << kPo2) + 1);
  EXPECT_DEATH(prover.commit_group(kRegisterGroupData, longer), "trace size is a multiple of the group width");
  CpuBuffer<Fp> other_rows = hal.new_elem_buffer("data", 2 * w * (size_t(1) << kPo2));
  EXPECT_DEATH(prover.commit_group(kRegisterGroupData, other_rows), "trace rows == cycles");
  EXPECT_EQ(prover.iop().size(), 0u);
}

TEST_F(ProverFixture, Po2IsSetOnceAndFirst) {
  {
    StarkProver prover(hal, system, system.taps());
    // Committing before set_po2 fails the size check.
    EXPECT_DEATH(prover.commit_group(kRegisterGroupData, hal.new_elem_buffer("data", 0)),
                 "coefficient size == width \\* 2\\^bits");
  }
  StarkProver prover(hal, system, system.taps());
  prover.set_po2(kPo2);
  EXPECT_DEATH(prover.set_po2(kPo2), "po2 is set once");
}

// Two separate provers that commit the same trace with the same suite write identical words and
// then draw the same element. So no per-instance state enters the commitment.
TEST_F(ProverFixture, CommitmentDependsOnlyOnTraceAndSuite) {
  StarkProver a(hal, system, system.taps()), b(hal, system, system.taps());
  for (StarkProver* p : {&a, &b}) {
    p->set_po2(kPo2);
    p->commit_group(kRegisterGroupData, witness.data());
  }
  EXPECT_EQ(a.iop().size(), 8u * 32);
  EXPECT_TRUE(std::equal(a.iop().proof().begin(), a.iop().proof().end(), b.iop().proof().begin()));
  EXPECT_EQ(a.iop().random_elem(), b.iop().random_elem());
}

}  // namespace
}  // namespace ornix
