// Control ids: the code group's commitment, per hash suite.
#include <gtest/gtest.h>

#include <vector>

#include "circuit-recursion/builder/program_builder.h"
#include "circuit-recursion/program/control_id.h"

namespace ornix::recursion {
namespace {

RecursionProgram small_program(uint32_t seed) {
  ProgramBuilder b;
  for (uint32_t i = 0; i < 20; ++i) b.konst(Fp(seed + i));
  RecursionProgram p = b.finish(kZeroCell, kZeroCell).value();
  p.po2 = 6;  // the commitment at a small size; programs themselves always run at 18
  return p;
}

TEST(ControlIdTest, DependsOnEveryCodeWordAndTheSuite) {
  const RecursionProgram p = small_program(1);
  std::vector<Digest> ids;
  for (const char* name : {"poseidon2", "sha-256", "poseidon_254"}) {
    const HashSuite suite = *hash_suite_by_name(name);
    const Digest id = control_id(p, suite);
    EXPECT_EQ(control_id(p, suite), id) << name;
    for (const Digest& other : ids) EXPECT_NE(id, other) << name;
    ids.push_back(id);
  }
  const HashSuite p2 = *hash_suite_by_name("poseidon2");
  for (size_t at : {size_t(0), size_t(kCodeSize + 9), p.code.size() - 1}) {
    RecursionProgram q = p;
    q.code[at] += Fp::one();
    EXPECT_NE(control_id(q, p2), ids[0]) << at;
  }
  // Rows past the program are zero: an explicit zero row commits alike.
  RecursionProgram padded = p;
  padded.code.resize(p.code.size() + kCodeSize);
  EXPECT_EQ(control_id(padded, p2), ids[0]);
}

}  // namespace
}  // namespace ornix::recursion
