// Montgomery multiplication and squaring of `Mont256` limbs with mulx, adcx and adox: two
// independent carry chains per pass, so a product row and its reduction each take one sweep.
// Only for translation units that are entered after a run-time check for BMI2 and ADX.
#pragma once

#include <cstdint>

#include "core/mont256.h"

#if defined(__x86_64__)

#include <cpuid.h>

namespace ornix::mont256_adx {

using mont256::Limbs;

// Whether the processor has BMI2 (mulx) and ADX (adcx, adox), read from CPUID leaf 7 (every
// compiler that builds this tree has <cpuid.h>, not every one knows these names as builtins).
inline bool cpu_has_mulx_adx() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return (ebx & (1u << 8)) != 0 && (ebx & (1u << 19)) != 0;
}

// The memory operand of the carry-only additions (`test` clears both carry flags, so no
// register is spent on a zero).
inline constexpr uint64_t kZero = 0;

// One product row: t0..t4 += a * b_k, t4 written fresh (it holds the row's top word).
#define ORNIX_ADX_ROW(bk, t0, t1, t2, t3, t4)                                                          \
  "movq " bk ", %%rdx\n\t"                                                                          \
  "testq %%rdx, %%rdx\n\t"                                                                          \
  "mulxq %[a0], %[lo], %[hi]\n\t" "adcxq %[lo], %[" #t0 "]\n\t" "adoxq %[hi], %[" #t1 "]\n\t"        \
  "mulxq %[a1], %[lo], %[hi]\n\t" "adcxq %[lo], %[" #t1 "]\n\t" "adoxq %[hi], %[" #t2 "]\n\t"        \
  "mulxq %[a2], %[lo], %[hi]\n\t" "adcxq %[lo], %[" #t2 "]\n\t" "adoxq %[hi], %[" #t3 "]\n\t"        \
  "mulxq %[a3], %[lo], %[" #t4 "]\n\t" "adcxq %[lo], %[" #t3 "]\n\t" "adoxq %[zero], %[" #t4 "]\n\t"     \
  "adcxq %[zero], %[" #t4 "]\n\t"

// One reduction step: t += m * q with m = t0 * (-q^-1) mod 2^64, which clears t0; the value
// moves down a word (t1..t4 hold it). `last` adds the top product into t4 when t4 holds a
// word (ORNIX_ADX_TOP_ADD) or writes t4 fresh (ORNIX_ADX_TOP_NEW).
#define ORNIX_ADX_REDUCE(t0, t1, t2, t3, t4, last)                                                   \
  "movq %[" #t0 "], %%rdx\n\t"                                                                      \
  "imulq %[qinv], %%rdx\n\t"                                                                        \
  "testq %%rdx, %%rdx\n\t"                                                                          \
  "mulxq %[q0], %[lo], %[hi]\n\t" "adcxq %[lo], %[" #t0 "]\n\t" "adoxq %[hi], %[" #t1 "]\n\t"        \
  "mulxq %[q1], %[lo], %[hi]\n\t" "adcxq %[lo], %[" #t1 "]\n\t" "adoxq %[hi], %[" #t2 "]\n\t"        \
  "mulxq %[q2], %[lo], %[hi]\n\t" "adcxq %[lo], %[" #t2 "]\n\t" "adoxq %[hi], %[" #t3 "]\n\t"        \
  last(t3, t4)
#define ORNIX_ADX_TOP_ADD(t3, t4)                                                                    \
  "mulxq %[q3], %[lo], %[hi]\n\t" "adcxq %[lo], %[" #t3 "]\n\t" "adoxq %[hi], %[" #t4 "]\n\t"        \
  "adcxq %[zero], %[" #t4 "]\n\t"
#define ORNIX_ADX_TOP_NEW(t3, t4)                                                                    \
  "mulxq %[q3], %[lo], %[" #t4 "]\n\t" "adcxq %[lo], %[" #t3 "]\n\t" "adoxq %[zero], %[" #t4 "]\n\t"    \
  "adcxq %[zero], %[" #t4 "]\n\t"

// x - q when that does not borrow, else x.
template <typename Params>
inline Limbs reduce_once(const Limbs& x) {
  Limbs d;
  const uint64_t borrow = mont256::sub_into(d, x, Params::kModulus);
  return borrow ? x : d;
}

// a * b / 2^256 mod q for a, b below q (q below 2^254, so five words hold every sum).
template <typename Params>
inline Limbs mul(const Limbs& a, const Limbs& b) {
  static constexpr uint64_t q[4] = {Params::kModulus[0], Params::kModulus[1], Params::kModulus[2],
                                    Params::kModulus[3]};
  static constexpr uint64_t qinv = mont256::neg_inverse(q[0]);
  // Plain local arrays: their words are addressed from the stack or the constant pool, which
  // costs no register (every optimisation level must find registers for all operands at once).
  const uint64_t x[4] = {a[0], a[1], a[2], a[3]}, y[4] = {b[0], b[1], b[2], b[3]};
  uint64_t r0 = 0, r1 = 0, r2 = 0, r3 = 0, r4, lo, hi;
  // Row 0 adds into zeros; afterwards the five registers rotate by one word per row.
  asm(ORNIX_ADX_ROW("%[b0]", r0, r1, r2, r3, r4) ORNIX_ADX_REDUCE(r0, r1, r2, r3, r4, ORNIX_ADX_TOP_ADD)
      ORNIX_ADX_ROW("%[b1]", r1, r2, r3, r4, r0) ORNIX_ADX_REDUCE(r1, r2, r3, r4, r0, ORNIX_ADX_TOP_ADD)
      ORNIX_ADX_ROW("%[b2]", r2, r3, r4, r0, r1) ORNIX_ADX_REDUCE(r2, r3, r4, r0, r1, ORNIX_ADX_TOP_ADD)
      ORNIX_ADX_ROW("%[b3]", r3, r4, r0, r1, r2) ORNIX_ADX_REDUCE(r3, r4, r0, r1, r2, ORNIX_ADX_TOP_ADD)
      : [r0] "+&r"(r0), [r1] "+&r"(r1), [r2] "+&r"(r2), [r3] "+&r"(r3), [r4] "=&r"(r4), [lo] "=&r"(lo),
        [hi] "=&r"(hi)
      : [a0] "m"(x[0]), [a1] "m"(x[1]), [a2] "m"(x[2]), [a3] "m"(x[3]), [b0] "m"(y[0]), [b1] "m"(y[1]),
        [b2] "m"(y[2]), [b3] "m"(y[3]), [q0] "m"(q[0]), [q1] "m"(q[1]), [q2] "m"(q[2]), [q3] "m"(q[3]),
        [qinv] "m"(qinv), [zero] "m"(kZero)
      : "rdx", "cc");
  return reduce_once<Params>({r4, r0, r1, r2});
}

// a^2 / 2^256 mod q for a below q: the six cross products once, doubled, plus the four
// squares (ten multiplications instead of sixteen); the low half is reduced on its own and
// the high half (below q) added after.
template <typename Params>
inline Limbs square(const Limbs& a) {
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer moves locals to a frame of its own, whose base costs the one register
  // this routine cannot spare: the sanitizer build squares by the product instead.
  return mul<Params>(a, a);
#else
  static constexpr uint64_t q[4] = {Params::kModulus[0], Params::kModulus[1], Params::kModulus[2],
                                    Params::kModulus[3]};
  static constexpr uint64_t qinv = mont256::neg_inverse(q[0]);
  const uint64_t x[4] = {a[0], a[1], a[2], a[3]};  // addressed as in `mul`
  uint64_t w0, w1, w2, w3, w4, w5, w6, w7, lo, hi;
  asm(
      // Cross products a_i a_j (i < j) into w1..w6.
      "movq %[a0], %%rdx\n\t"
      "testq %%rdx, %%rdx\n\t"
      "mulxq %[a1], %[w1], %[w2]\n\t"
      "mulxq %[a2], %[lo], %[w3]\n\t" "adcxq %[lo], %[w2]\n\t"
      "mulxq %[a3], %[lo], %[w4]\n\t" "adcxq %[lo], %[w3]\n\t" "adcxq %[zero], %[w4]\n\t"
      "movq %[a1], %%rdx\n\t"
      "testq %%rdx, %%rdx\n\t"
      "mulxq %[a2], %[lo], %[hi]\n\t" "adcxq %[lo], %[w3]\n\t" "adoxq %[hi], %[w4]\n\t"
      "mulxq %[a3], %[lo], %[w5]\n\t" "adcxq %[lo], %[w4]\n\t" "adoxq %[zero], %[w5]\n\t"
      "adcxq %[zero], %[w5]\n\t"
      "movq %[a2], %%rdx\n\t"
      "testq %%rdx, %%rdx\n\t"
      "mulxq %[a3], %[lo], %[w6]\n\t" "adcxq %[lo], %[w5]\n\t" "adcxq %[zero], %[w6]\n\t"
      // Doubled (carry chain) with the squares added (overflow chain).
      "movq %[a0], %%rdx\n\t"
      "testq %%rdx, %%rdx\n\t"
      "mulxq %%rdx, %[w0], %[hi]\n\t"
      "adcxq %[w1], %[w1]\n\t" "adoxq %[hi], %[w1]\n\t"
      "movq %[a1], %%rdx\n\t"
      "mulxq %%rdx, %[lo], %[hi]\n\t"
      "adcxq %[w2], %[w2]\n\t" "adoxq %[lo], %[w2]\n\t"
      "adcxq %[w3], %[w3]\n\t" "adoxq %[hi], %[w3]\n\t"
      "movq %[a2], %%rdx\n\t"
      "mulxq %%rdx, %[lo], %[hi]\n\t"
      "adcxq %[w4], %[w4]\n\t" "adoxq %[lo], %[w4]\n\t"
      "adcxq %[w5], %[w5]\n\t" "adoxq %[hi], %[w5]\n\t"
      "movq %[a3], %%rdx\n\t"
      "mulxq %%rdx, %[lo], %[hi]\n\t"
      "adcxq %[w6], %[w6]\n\t" "adoxq %[lo], %[w6]\n\t"
      "movl $0, %k[w7]\n\t"
      "adcxq %[zero], %[w7]\n\t" "adoxq %[hi], %[w7]\n\t"
      // Four reduction steps over the low half w0..w3; each step's cleared low word takes
      // its new top word, so the value ends in w0..w3 again.
      ORNIX_ADX_REDUCE(w0, w1, w2, w3, w0, ORNIX_ADX_TOP_NEW)
      ORNIX_ADX_REDUCE(w1, w2, w3, w0, w1, ORNIX_ADX_TOP_NEW)
      ORNIX_ADX_REDUCE(w2, w3, w0, w1, w2, ORNIX_ADX_TOP_NEW)
      ORNIX_ADX_REDUCE(w3, w0, w1, w2, w3, ORNIX_ADX_TOP_NEW)
      // (w0, w1, w2, w3) + (w4, w5, w6, w7): below 2q < 2^255.
      "addq %[w4], %[w0]\n\t"
      "adcq %[w5], %[w1]\n\t"
      "adcq %[w6], %[w2]\n\t"
      "adcq %[w7], %[w3]\n\t"
      : [w0] "=&r"(w0), [w1] "=&r"(w1), [w2] "=&r"(w2), [w3] "=&r"(w3), [w4] "=&r"(w4), [w5] "=&r"(w5),
        [w6] "=&r"(w6), [w7] "=&r"(w7), [lo] "=&r"(lo), [hi] "=&r"(hi)
      : [a0] "m"(x[0]), [a1] "m"(x[1]), [a2] "m"(x[2]), [a3] "m"(x[3]), [q0] "m"(q[0]), [q1] "m"(q[1]),
        [q2] "m"(q[2]), [q3] "m"(q[3]), [qinv] "m"(qinv), [zero] "m"(kZero)
      : "rdx", "cc");
  return reduce_once<Params>({w0, w1, w2, w3});
#endif
}

#undef ORNIX_ADX_ROW
#undef ORNIX_ADX_REDUCE
#undef ORNIX_ADX_TOP_ADD
#undef ORNIX_ADX_TOP_NEW

}  // namespace ornix::mont256_adx

#endif  // __x86_64__
