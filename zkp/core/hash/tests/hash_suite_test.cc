#include "zkp/core/hash/hash_suite.h"

#include <gtest/gtest.h>

namespace ornix {
namespace {

TEST(HashSuiteTest, LookupByName) {
  struct Case {
    const char* lookup;
    const char* record_name;  // the record of "poseidon_254" is named without the underscore
  };
  const Case cases[] = {
      {"poseidon2", "poseidon2"},
      {"sha-256", "sha-256"},
      {"poseidon_254", "poseidon254"},
      {"blake2b", "blake2b"},
  };
  for (const auto& c : cases) {
    const auto suite = hash_suite_by_name(c.lookup);
    ASSERT_TRUE(suite.has_value()) << c.lookup;
    EXPECT_EQ(suite->name, c.record_name);
    ASSERT_NE(suite->hashfn, nullptr);
    ASSERT_NE(suite->rng, nullptr);
    EXPECT_NE(suite->rng->new_rng(), nullptr);
  }
  // The four suites hash the empty slice differently, so no name maps to another's objects.
  EXPECT_NE(hash_suite_by_name("sha-256")->hashfn->hash_elem_slice({}),
            hash_suite_by_name("blake2b")->hashfn->hash_elem_slice({}));
  EXPECT_NE(hash_suite_by_name("poseidon2")->hashfn->hash_elem_slice({}),
            hash_suite_by_name("poseidon_254")->hashfn->hash_elem_slice({}));
}

TEST(HashSuiteTest, UnknownNamesFindNothing) {
  for (const char* name : {"", "sha256", "SHA-256", "poseidon254", "poseidon", "blake2b ", "blake3"})
    EXPECT_FALSE(hash_suite_by_name(name).has_value()) << name;
}

}  // namespace
}  // namespace ornix
