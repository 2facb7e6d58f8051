// Shared helpers of the compute-layer tests.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/fp.h"
#include "core/fp_ext.h"
#include "zkp/core/hash/hash_suite.h"
#include "zkp/hal/cpu_hal.h"

namespace ornix::test {

// Same n and seed always give the same elements, so every test run sees identical data.
inline std::vector<Fp> random_elems(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<Fp> v(n);
  for (auto& x : v) x = Fp::from_u64(rng());
  return v;
}

inline std::vector<FpExt> random_exts(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<FpExt> v(n);
  // Four draws per extension element, taken in constructor-argument order.
  for (auto& x : v)
    x = FpExt(Fp::from_u64(rng()), Fp::from_u64(rng()), Fp::from_u64(rng()), Fp::from_u64(rng()));
  return v;
}

template <typename T>
std::vector<T> contents(const CpuBuffer<T>& buf) {
  // Copies the buffer into a vector so that whole contents compare with EXPECT_EQ.
  auto r = buf.read_slice();
  return std::vector<T>(r.begin(), r.end());
}

inline HashSuite suite(const char* name) {
  auto s = hash_suite_by_name(name);
  // Records a failure naming the suite when no suite has that name.
  EXPECT_TRUE(s.has_value()) << name;
  return *s;
}

// Workers of the pool may be running when a death test forks.
inline void threadsafe_death_tests() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

}  // namespace ornix::test
