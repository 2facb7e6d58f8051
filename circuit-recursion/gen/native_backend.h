// The backend of the generic seal check that computes on values: the check of a seal in this
// process, used to test the generic check against the core verifier. The first failure is kept
// and the check runs on with stand-in values.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/digest.h"
#include "core/fp_ext.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/verify/read_iop.h"
#include "zkp/verify/verification_error.h"

namespace ornix::recursion::gen {

// Words are read from input_ at cursor_. A failed check stores only the first VerificationError,
// and the run goes on, so callers inspect failure() and remaining() afterwards.
class NativeBackend {
 public:
  using Val = FpExt;
  using Dig = Digest;
  using State = Poseidon2State;

  explicit NativeBackend(std::span<const uint32_t> input) : input_(input) {}

  const std::optional<VerificationError>& failure() const { return failure_; }
  size_t remaining() const { return input_.size() - cursor_; }

  Val konst(FpExt v) { return v; }
  Val add(Val a, Val b) { return a + b; }
  Val sub(Val a, Val b) { return a - b; }
  Val mul(Val a, Val b) { return a * b; }
  Val inv(Val a) {
    if (a == FpExt()) fail(VerificationError::proof_invalid());
    return a.inv();
  }
  void eq(Val a, Val b) {
    if (a != b) fail(VerificationError::proof_invalid());
  }
  void eq_digest(const Dig& a, const Dig& b) {
    if (a != b) fail(VerificationError::proof_invalid());
  }
  // Lane k becomes lane 0 of a new element; compose_ext takes lane 0 from each of its four values.
  Val lane(Val v, size_t k) { return FpExt(v[k]); }
  Val compose_ext(const std::array<Val, 4>& c) { return FpExt(c[0][0], c[1][0], c[2][0], c[3][0]); }

  std::vector<Val> read_elems(size_t n) {
    std::vector<Val> out;
    for (uint32_t w : words(n)) {
      // A non-canonical word is recorded as a format error but is still reduced mod p, so reading
      // goes on.
      if (!is_canonical_word(w)) fail(VerificationError::invalid_receipt_format());
      out.push_back(FpExt(Fp::from_raw(w % Fp::kP)));
    }
    return out;
  }
  // Plain order takes four consecutive elements per item; element-major puts lane l of item i at
  // l·n + i, so n = 2 reads a0, b0, a1, b1, and so on.
  std::vector<Val> read_ext(size_t n) { return ext_items(read_elems(4 * n), n, false); }
  std::vector<Val> read_ext_elem_major(size_t n) { return ext_items(read_elems(4 * n), n, true); }
  std::vector<Dig> read_digests(size_t n) {
    std::vector<Dig> out(n);
    const std::vector<uint32_t> w = words(8 * n);
    // Word i goes to digest i / 8, slot i % 8.
    for (size_t i = 0; i < 8 * n; ++i) out[i / 8].words[i % 8] = w[i];
    for (const Dig& d : out)
      if (!hash_.digest_is_canonical(d)) fail(VerificationError::invalid_receipt_format());
    return out;
  }

  Dig hash_pair(const Dig& a, const Dig& b) { return hash_.hash_pair(a, b); }
  Dig hash_elems(std::span<const Val> v) {
    std::vector<Fp> e;
    // Only lane 0 of each value is hashed.
    for (const Val& x : v) e.push_back(x[0]);
    return hash_.hash_elem_slice(e);
  }
  Dig hash_ext_elems(std::span<const Val> v) { return hash_.hash_ext_elem_slice(v); }
  Dig hash_ext_elem_major(std::span<const Val> v) {
    std::vector<Fp> e;
    // Lane-major order: every value's lane 0, then every lane 1, and so on.
    for (size_t l = 0; l < 4; ++l)
      for (const Val& x : v) e.push_back(x[l]);
    return hash_.hash_elem_slice(e);
  }

  State rng_start() { return State{}; }
  State permute(State s, const Dig* d) {
    // Absorbing a digest adds its words, reduced mod p, to the first 8 state lanes before
    // permuting; a null d only permutes.
    if (d)
      for (size_t i = 0; i < 8; ++i) s[i] += Fp::from_raw(d->words[i] % Fp::kP);
    poseidon2_permute(s);
    return s;
  }
  Val state_lane(const State& s, size_t i) { return FpExt(s[i]); }
  std::vector<Val> position_bits(const std::array<Val, 4>& e, size_t bits) {
    uint32_t v = 0;
    // Uses the first nonzero lane-0 value of the four, or 0 if all are zero, and returns its low
    // `bits` bits, least significant first.
    for (const Val& x : e)
      if (v == 0) v = x[0].as_u32();
    std::vector<Val> out;
    for (size_t k = 0; k < bits; ++k) out.push_back(FpExt(Fp((v >> k) & 1)));
    return out;
  }

  // An out-of-range index records proof_invalid and selects entry 0.
  Val select(Val index, std::span<const Val> table) { return table[checked(index, table.size())]; }
  Dig select_digest(Val index, std::span<const Dig> table) { return table[checked(index, table.size())]; }
  std::pair<Dig, Dig> swap(Val bit, const Dig& a, const Dig& b) {
    // Only a bit equal to exactly one swaps; any other value keeps the order.
    return bit == FpExt::one() ? std::pair{b, a} : std::pair{a, b};
  }

 private:
  void fail(VerificationError e) {
    if (!failure_) failure_ = e;
  }
  std::vector<uint32_t> words(size_t n) {
    // On a short read the result is n zeros and the cursor jumps to the end, so every later read
    // fails too.
    std::vector<uint32_t> out(n, 0);
    if (n > remaining()) {
      fail(VerificationError::invalid_receipt_format());
      cursor_ = input_.size();
      return out;
    }
    for (size_t i = 0; i < n; ++i) out[i] = input_[cursor_ + i];
    cursor_ += n;
    return out;
  }
  static std::vector<Val> ext_items(const std::vector<Val>& e, size_t n, bool elem_major) {
    std::vector<Val> out(n);
    for (size_t i = 0; i < n; ++i)
      for (size_t l = 0; l < 4; ++l) out[i][l] = elem_major ? e[l * n + i][0] : e[4 * i + l][0];
    return out;
  }
  size_t checked(Val index, size_t n) {
    // The index is taken from lane 0 alone.
    const uint32_t i = index[0].as_u32();
    if (i >= n) {
      fail(VerificationError::proof_invalid());
      return 0;
    }
    return i;
  }

  std::span<const uint32_t> input_;
  size_t cursor_ = 0;
  Poseidon2HashFn hash_;
  std::optional<VerificationError> failure_;
};

}  // namespace ornix::recursion::gen
