// The check kernel for any processor: eight words per lane value, plain integer arithmetic.
#include "zkp/prove/check_kernel.h"
#include "zkp/prove/check_kernel_impl.h"

namespace ornix::check_kernel {
namespace {

struct Portable {
  static constexpr size_t kLanes = 8;
  struct V {
    uint32_t w[kLanes];
  };
  static uint32_t reduce(uint64_t t) {
    const uint32_t q = static_cast<uint32_t>(t) * kPInv;
    const uint32_t r = static_cast<uint32_t>(t >> 32) - static_cast<uint32_t>((uint64_t{q} * kP) >> 32);
    return static_cast<uint32_t>(t >> 32) < static_cast<uint32_t>((uint64_t{q} * kP) >> 32) ? r + kP : r;
  }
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
      r.w[i] = s >= kP ? s - kP : s;
    }
    return r;
  }
  static V sub(const V& a, const V& b) {
    V r;
    for (size_t i = 0; i < kLanes; ++i) {
      const uint32_t d = a.w[i] - b.w[i];
      r.w[i] = a.w[i] < b.w[i] ? d + kP : d;
    }
    return r;
  }
  static V mul(const V& a, const V& b) {
    V r;
    for (size_t i = 0; i < kLanes; ++i) r.w[i] = reduce(uint64_t{a.w[i]} * b.w[i]);
    return r;
  }
};

}  // namespace

void run_portable(const Args& args, size_t first, size_t last) { TileLoop<Portable>::run(args, first, last); }

}  // namespace ornix::check_kernel
