// The portable variant of the transform kernels: one scalar lane.
#include "zkp/core/ntt/ntt_kernels_impl.h"

namespace ornix::ntt_detail {
namespace {

// The one-lane vector type that make_kernels builds the portable kernels from: each operation
// works on a single word through the scalar field helpers, and kBottomLog = 3 makes the bottom
// passes work on blocks of 2^3 = 8 words.
struct ScalarLane {
  static constexpr size_t kLanes = 1;
  static constexpr uint32_t kBottomLog = 3;
  uint32_t v;

  static ScalarLane load(const uint32_t* p) { return {*p}; }
  static void store(uint32_t* p, ScalarLane a) { *p = a.v; }
  static ScalarLane splat(uint32_t w) { return {w}; }
  static ScalarLane add(ScalarLane a, ScalarLane b) { return {s_add(a.v, b.v)}; }
  static ScalarLane sub(ScalarLane a, ScalarLane b) { return {s_sub(a.v, b.v)}; }
  static ScalarLane mul(ScalarLane a, ScalarLane b) { return {s_mul(a.v, b.v)}; }
  // Runs the scalar forward transform over the 8-word block, passing on e, the count of bottom
  // levels left untransformed.
  static void fwd_bottom(uint32_t* x, uint32_t e) {
    scalar_fwd(x, 3, e);
  }
  // The inverse leaves out the division by the size, so the caller's scale factor is applied here,
  // to each of the 8 words after the scalar inverse.
  static void inv_bottom(uint32_t* x, uint32_t scale) {
    scalar_inv(x, 3);
    for (size_t i = 0; i < 8; ++i) x[i] = s_mul(x[i], scale);
  }
};

constexpr NttKernels kPortable = make_kernels<ScalarLane>("portable");

}  // namespace

const NttKernels& portable_ntt_kernels() { return kPortable; }

}  // namespace ornix::ntt_detail
