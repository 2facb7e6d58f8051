// The accumulation of one recursion proof: the per-row ratios of the write-once-memory
// argument ("computeAccum"), their running product in row order ("calcPrefixProducts"),
// and each row's accumulation columns from it ("verifyAccum").
#pragma once

#include <cstddef>
#include <vector>

#include "core/fp.h"
#include "core/fp_ext.h"

namespace ornix::recursion {

// Column-major cells of steps rows: code (23), data (128), accum (12); the 32 outputs and the
// 20 mix values.
struct AccumBuffers {
  const Fp* code = nullptr;
  const Fp* out = nullptr;
  const Fp* data = nullptr;
  const Fp* mix = nullptr;
  Fp* accum = nullptr;
};

class AccumContext {
 public:
  AccumContext(AccumBuffers buffers, size_t cycles, size_t steps)
      : buffers_(buffers), cycles_(cycles), steps_(steps), terms_(cycles, FpExt::one()) {}

  const AccumBuffers& buffers() const { return buffers_; }
  size_t cycles() const { return cycles_; }
  size_t steps() const { return steps_; }

  void accum_write(size_t cycle, const FpExt& term) { terms_[cycle] = term; }
  FpExt accum_read(size_t cycle) const { return terms_[cycle]; }
  // Entry k becomes the product of entries 0 to k.
  void prefix_products() {
    for (size_t k = 1; k < terms_.size(); ++k) terms_[k] = terms_[k - 1] * terms_[k];
  }
  const std::vector<FpExt>& terms() const { return terms_; }

 private:
  AccumBuffers buffers_;
  size_t cycles_;
  size_t steps_;
  std::vector<FpExt> terms_;
};

}  // namespace ornix::recursion
