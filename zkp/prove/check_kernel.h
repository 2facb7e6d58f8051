// The compiled check program's instruction format and its tile kernels: each instruction is
// applied to kCheckRows consecutive rows of the extended domain at once, on values kept in a
// per-thread scratch of Montgomery words. One kernel per instruction set (portable, AVX2,
// AVX-512), chosen at run time. The kernels see only words and offsets, no field types, so
// that the files built for wider instruction sets share no inline code with the rest.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ornix::check_kernel {

// Rows per tile: a base-field value of the scratch is kRows words, an extension value four
// such runs, lane k at k * kRows.
inline constexpr size_t kRows = 32;

enum Op : uint32_t {
  kTap,    // dst = column a at rows (row0 - b) ... (cyclic)
  kAdd,    // dst = a + b
  kSub,    // dst = a - b
  kMul,    // dst = a * b
  kZero,   // ext dst = 0
  kDot,    // dst = sum of b products x y, minus c products, plus d values, minus e values
  kTerms,  // ext dst = ext a + sum of c products constant * value (d set: a is zero)
  kCond,   // ext dst = ext a + q * (b * ext c), q the power of matrix p
};

// Operands are word offsets into the scratch; p indexes the power tables. kDot and kTerms
// list theirs in Args::operands from offset a (kDot) or b (kTerms): kDot the pairs x, y of
// its products, then its values; kTerms per product a value and its constant's index.
// Products are summed as 64-bit integers and reduced once (a few folds on the way).
struct Instr {
  uint32_t op;
  uint32_t dst;
  uint32_t a;
  uint32_t b;
  uint32_t c;
  uint32_t d;
  uint32_t e;
  uint32_t p;
};

// A value every tile shares (a constant or a global), filled once per run.
struct Splat {
  uint32_t dst;
  uint32_t word;
};

struct Args {
  const Splat* splats;
  size_t splat_count;
  const Instr* body;
  size_t body_count;
  const uint32_t* const* columns;  // the column each tap instruction reads
  size_t domain;                   // rows of the extended domain, a power of two
  const uint32_t* operands;  // the operand lists of kDot and kTerms
  // Per kTerms constant its four words; per kCond power the 16 words of the matrix M with
  // (q * y)_k = sum_i M[k][i] y_i.
  const uint32_t* constants;
  const uint32_t* power_matrices;
  uint32_t result;            // ext offset of the constraint sum
  uint32_t inv_zeroed[4];     // 1 / (x^n - 1) by row mod 4
  uint32_t* scratch;          // 64-byte aligned, Program::scratch_words
  uint32_t* out;              // 4 * domain words, component-major
};

// Evaluates the tiles [first, last) (tile t covers rows t * kRows ...).
void run_portable(const Args& args, size_t first, size_t last);
void run_avx2(const Args& args, size_t first, size_t last);
void run_avx512(const Args& args, size_t first, size_t last);
// Whether this build carries the wider kernels at all.
bool have_avx2_kernel();
bool have_avx512_kernel();

}  // namespace ornix::check_kernel
