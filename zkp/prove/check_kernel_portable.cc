// The check kernel for any processor: eight words per lane value, plain integer arithmetic.
#include "zkp/prove/check_kernel.h"
#include "zkp/prove/check_kernel_impl.h"

namespace ornix::check_kernel {
namespace {

struct Portable {
  static constexpr size_t kBlock = 1;
  static constexpr size_t kLanes = 8;
  struct V {
    uint32_t w[kLanes];
  };
  // 64-bit values lane by lane; a split value is the value itself.
  struct W {
    uint64_t w[kLanes];
  };
  using S = V;
  // Aligned and unaligned access are the same element-by-element copy here, so the kernel's
  // aligned calls put no requirement on the pointer.
  static V load(const uint32_t* p) { return loadu(p); }
  static V loadu(const uint32_t* p) {
    V x;
    for (size_t i = 0; i < kLanes; ++i) x.w[i] = p[i];
    return x;
  }
  static void store(uint32_t* p, const V& x) { storeu(p, x); }
  static void storeu(uint32_t* p, const V& x) {
    for (size_t i = 0; i < kLanes; ++i) p[i] = x.w[i];
  }
  static V splat(uint32_t w) {
    V x;
    for (size_t i = 0; i < kLanes; ++i) x.w[i] = w;
    return x;
  }
  static V add(const V& a, const V& b) {
    V r;
    for (size_t i = 0; i < kLanes; ++i) {
      const uint32_t s = a.w[i] + b.w[i];
      // Canonical inputs sum below 2p, which still fits in 32 bits because p is below 2^31, so one
      // conditional subtraction of p makes the result canonical.
      r.w[i] = s >= kP ? s - kP : s;
    }
    return r;
  }
  static V sub(const V& a, const V& b) {
    V r;
    for (size_t i = 0; i < kLanes; ++i) {
      const uint32_t d = a.w[i] - b.w[i];
      // When a < b the difference wraps past zero, and adding kP wraps it back into [0, p).
      r.w[i] = a.w[i] < b.w[i] ? d + kP : d;
    }
    return r;
  }
  static S split(const V& x) { return x; }
  static S split_splat(uint32_t w) { return splat(w); }
  static W wide_mul(const S& a, const S& b) {
    W r;
    for (size_t i = 0; i < kLanes; ++i) r.w[i] = uint64_t{a.w[i]} * b.w[i];
    return r;
  }
  static W wide_add(const W& a, const W& b) {
    W r;
    for (size_t i = 0; i < kLanes; ++i) r.w[i] = a.w[i] + b.w[i];
    return r;
  }
  static W wide_neg(const W& a) {
    W r;
    // Products of canonical words are below p^2, so this stays positive and is congruent to minus
    // the product.
    for (size_t i = 0; i < kLanes; ++i) r.w[i] = uint64_t{kP} * kP - a.w[i];
    return r;
  }
  static W fold(const W& a) {
    W r;
    // The whole 64-bit subtraction here has the same effect as the vector kernels' high-half-only
    // subtraction.
    for (size_t i = 0; i < kLanes; ++i) r.w[i] = a.w[i] >= uint64_t{kP} << 32 ? a.w[i] - (uint64_t{kP} << 32) : a.w[i];
    return r;
  }
  // Montgomery reduction: with q = t * p^-1 mod 2^32 the low halves of t and q p agree.
  static V reduce(const W& t) {
    V r;
    for (size_t i = 0; i < kLanes; ++i) {
      const uint32_t q = static_cast<uint32_t>(t.w[i]) * kPInv;
      // The low halves of t and q·p agree, so hi − qp is exactly (t − q·p) / 2^32, which lies in
      // (−p, p) for t below p·2^32; for example, t = 0 gives q = 0 and a result of 0.
      const uint32_t hi = static_cast<uint32_t>(t.w[i] >> 32), qp = static_cast<uint32_t>((uint64_t{q} * kP) >> 32);
      r.w[i] = hi < qp ? hi - qp + kP : hi - qp;
    }
    return r;
  }
};

}  // namespace

void run_portable(const Args& args, size_t first, size_t last) { TileLoop<Portable>::run(args, first, last); }

}  // namespace ornix::check_kernel
