// The prover's check evaluation as a compiled program: the check tape's needed nodes in
// order, each value given a scratch slot that is reused once its last reader has run, run
// over tiles of kRows consecutive rows by the best kernel of the processor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/fp.h"
#include "core/fp_ext.h"
#include "zkp/prove/check_kernel.h"
#include "zkp/prove/check_tape.h"

namespace ornix {

enum class CheckKernel { kPortable, kAvx2, kAvx512 };

// The kernels this build carries and this processor runs, best last.
std::vector<CheckKernel> available_check_kernels();
CheckKernel best_check_kernel();

class CheckProgram {
 public:
  static constexpr size_t kRows = check_kernel::kRows;

  CheckProgram() = default;
  explicit CheckProgram(const CheckTape& tape);

  // The check values of every row of a domain of `domain` rows (a multiple of kRows): the
  // constraint sum times inv_zeroed[row mod 4], component-major into dst (4 * domain cells).
  // groups are the evaluated register groups (column-major, `domain` rows per column).
  void eval(const Fp* const* groups, size_t domain, const Fp* outputs, const Fp* mix, const FpExt& poly_mix,
            const std::array<Fp, 4>& inv_zeroed, Fp* dst, CheckKernel kernel) const;

  size_t instructions() const { return body_.size(); }
  size_t terms() const { return terms_; }
  size_t scratch_words() const { return scratch_words_; }

 public:
  // Compile-time detail: the instruction each tape node becomes (check_program.cc).
  struct Fused;
  static constexpr uint32_t kNoOp = 0xFFFFFFFF;

 private:
  static std::vector<Fused> fuse(const std::vector<CheckTape::Node>& nodes, const std::vector<bool>& needed,
                                 const std::vector<uint32_t>& readers);

  struct SplatSource {
    uint32_t dst;
    CheckTape::Kind kind;  // kConst or kGlobal
    uint32_t word;         // the constant, or slice << 16 | index of the global
  };
  struct Column {
    uint32_t group;
    uint32_t column;
  };

  std::vector<SplatSource> splats_;
  std::vector<check_kernel::Instr> body_;
  std::vector<Column> columns_;
  std::vector<uint32_t> operands_;       // the operand lists of kDot and kTerms
  std::vector<std::pair<uint32_t, uint32_t>> term_constants_;  // kTerms constants: power, x^shift
  std::vector<uint32_t> matrix_powers_;  // the power of each matrix (Cond)
  uint32_t power_count_ = 0;
  uint32_t result_ = 0;
  size_t scratch_words_ = 0;
  size_t terms_ = 0;
};

}  // namespace ornix
