// The tile loop of the check kernels, written once over a lane type L that supplies
// L::kLanes Montgomery words side by side (load, loadu, store, storeu, splat, add, sub) and
// their 64-bit products: split (a value readied for products), split_splat, wide_mul,
// wide_add, wide_neg (p^2 minus the product), fold (minus p 2^32 where at least that) and
// reduce (a sum below p 2^32 over 2^32, canonical). Products of canonical words are below
// p^2; four of them, or p 2^32 plus two, stay below 2p 2^32, which one fold brings below
// p 2^32.
// Each kernel file instantiates it with its own lane type from its unnamed namespace, so
// the instances stay local to the file built for that instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zkp/prove/check_kernel.h"

namespace ornix::check_kernel {

// BabyBear in Montgomery form: p, and p^-1 mod 2^32 for the reduction q = t * p^-1.
inline constexpr uint32_t kP = 0x78000001;
inline constexpr uint32_t kPInv = 0x88000001;

template <class L>
struct TileLoop {
  using V = typename L::V;
  static constexpr size_t kVecs = kRows / L::kLanes;
  static constexpr size_t kPrefetchTiles = 2;
  // Vectors summed side by side in kDot and kTerms: as many as keep their sums in registers.
  static constexpr size_t kBlock = L::kBlock < kVecs ? L::kBlock : kVecs;
  static_assert(kVecs % kBlock == 0);
  static_assert(kRows % L::kLanes == 0);

  using W = typename L::W;
  using S = typename L::S;

  static inline V mul(V a, V b) { return L::reduce(L::wide_mul(L::split(a), L::split(b))); }

  // The reduced sum of n products.
  [[gnu::always_inline]] static inline V finish(W acc, size_t n) { return L::reduce(n >= 3 ? L::fold(acc) : acc); }

  // y = M * x for the 4x4 matrix m of a constant extension multiplier.
  static inline void mat_mul(const uint32_t* m, const V* x, V* y) {
    S xs[4];
    for (size_t i = 0; i < 4; ++i) xs[i] = L::split(x[i]);
    for (size_t k = 0; k < 4; ++k) {
      W acc = L::wide_mul(L::split_splat(m[4 * k]), xs[0]);
      for (size_t i = 1; i < 4; ++i) acc = L::wide_add(acc, L::wide_mul(L::split_splat(m[4 * k + i]), xs[i]));
      y[k] = finish(acc, 4);
    }
  }

  // Applies f to the instruction at ip and to those after it of the same op: a run of one op
  // is one loop, not one dispatch per instruction.
  template <class F>
  [[gnu::always_inline]] static inline const Instr* repeat(const Instr* ip, const Instr* end, F&& f) {
    const uint32_t op = ip->op;
    do {
      f(*ip);
      ++ip;
    } while (ip != end && ip->op == op);
    return ip;
  }

  static void run(const Args& a, size_t first, size_t last) {
    uint32_t* const s = a.scratch;
    for (size_t i = 0; i < a.splat_count; ++i) {
      const V x = L::splat(a.splats[i].word);
      for (size_t v = 0; v < kVecs; ++v) L::store(s + a.splats[i].dst + v * L::kLanes, x);
    }
    const size_t mask = a.domain - 1;
    const Instr* const body_end = a.body + a.body_count;
    for (size_t tile = first; tile < last; ++tile) {
      const size_t row0 = tile * kRows;
      for (const Instr* ip = a.body; ip != body_end;) {
        switch (ip->op) {
          case kTap:
            ip = repeat(ip, body_end, [&](const Instr& in) {
              uint32_t* const d = s + in.dst;
              const uint32_t* col = a.columns[in.a];
              const size_t start = (row0 - in.b) & mask;
              // The same rows kPrefetchTiles tiles on: too many columns are read for the
              // processor's stream prefetchers to follow. (A prefetch never faults.)
              for (size_t line = 0; line < kRows; line += 16)
                __builtin_prefetch(col + ((start + kPrefetchTiles * kRows + line) & mask));
              if (start + kRows <= a.domain) {
                for (size_t v = 0; v < kVecs; ++v) L::store(d + v * L::kLanes, L::loadu(col + start + v * L::kLanes));
              } else {
                for (size_t i = 0; i < kRows; ++i) d[i] = col[(start + i) & mask];
              }
            });
            break;
          case kAdd:
            ip = repeat(ip, body_end, [&](const Instr& in) {
              for (size_t v = 0; v < kVecs; ++v)
                L::store(s + in.dst + v * L::kLanes,
                         L::add(L::load(s + in.a + v * L::kLanes), L::load(s + in.b + v * L::kLanes)));
            });
            break;
          case kSub:
            ip = repeat(ip, body_end, [&](const Instr& in) {
              for (size_t v = 0; v < kVecs; ++v)
                L::store(s + in.dst + v * L::kLanes,
                         L::sub(L::load(s + in.a + v * L::kLanes), L::load(s + in.b + v * L::kLanes)));
            });
            break;
          case kMul:
            ip = repeat(ip, body_end, [&](const Instr& in) {
              for (size_t v = 0; v < kVecs; ++v)
                L::store(s + in.dst + v * L::kLanes,
                         mul(L::load(s + in.a + v * L::kLanes), L::load(s + in.b + v * L::kLanes)));
            });
            break;
          case kDot:
            ip = repeat(ip, body_end, [&](const Instr& in) {
              const uint32_t* const ops = a.operands + in.a;
              const size_t products = size_t(in.b) + in.c;
              const uint32_t* const values = ops + 2 * products;
              for (size_t v0 = 0; v0 < kVecs; v0 += kBlock) {
                W acc[kBlock] = {};
                V r[kBlock];
                for (size_t i = 0; i < products; ++i) {
                  const uint32_t* const x = s + ops[2 * i] + v0 * L::kLanes;
                  const uint32_t* const y = s + ops[2 * i + 1] + v0 * L::kLanes;
                  W t[kBlock];
#pragma GCC unroll 4
                  for (size_t b = 0; b < kBlock; ++b)
                    t[b] = L::wide_mul(L::split(L::load(x + b * L::kLanes)), L::split(L::load(y + b * L::kLanes)));
                  if (i >= in.b) {
#pragma GCC unroll 4
                    for (size_t b = 0; b < kBlock; ++b) t[b] = L::wide_neg(t[b]);
                  }
                  if (i == 0) {
#pragma GCC unroll 4
                    for (size_t b = 0; b < kBlock; ++b) acc[b] = t[b];
                    continue;
                  }
                  if (i >= 4 && (i & 1) == 0) {
#pragma GCC unroll 4
                    for (size_t b = 0; b < kBlock; ++b) acc[b] = L::fold(acc[b]);
                  }
#pragma GCC unroll 4
                  for (size_t b = 0; b < kBlock; ++b) acc[b] = L::wide_add(acc[b], t[b]);
                }
#pragma GCC unroll 4
                for (size_t b = 0; b < kBlock; ++b) r[b] = products != 0 ? finish(acc[b], products) : L::splat(0);
                for (size_t j = 0; j < in.d; ++j) {
#pragma GCC unroll 4
                  for (size_t b = 0; b < kBlock; ++b)
                    r[b] = L::add(r[b], L::load(s + values[j] + (v0 + b) * L::kLanes));
                }
                for (size_t j = in.d; j < size_t(in.d) + in.e; ++j) {
#pragma GCC unroll 4
                  for (size_t b = 0; b < kBlock; ++b)
                    r[b] = L::sub(r[b], L::load(s + values[j] + (v0 + b) * L::kLanes));
                }
#pragma GCC unroll 4
                for (size_t b = 0; b < kBlock; ++b) L::store(s + in.dst + (v0 + b) * L::kLanes, r[b]);
              }
            });
            break;
          case kTerms:
            ip = repeat(ip, body_end, [&](const Instr& in) {
              uint32_t* const d = s + in.dst;
              const uint32_t* const ops = a.operands + in.b;
              const size_t n = in.c;
              for (size_t v0 = 0; v0 < kVecs; v0 += kBlock) {
                W acc[4][kBlock] = {};
                for (size_t i = 0; i < n; ++i) {
                  const uint32_t* const x = s + ops[2 * i] + v0 * L::kLanes;
                  const uint32_t* const q = a.constants + 4 * size_t(ops[2 * i + 1]);
                  S xs[kBlock];
#pragma GCC unroll 4
                  for (size_t b = 0; b < kBlock; ++b) xs[b] = L::split(L::load(x + b * L::kLanes));
                  if (i == 0) {
#pragma GCC unroll 4
                    for (size_t k = 0; k < 4; ++k) {
                      const S qk = L::split_splat(q[k]);
#pragma GCC unroll 4
                      for (size_t b = 0; b < kBlock; ++b) acc[k][b] = L::wide_mul(qk, xs[b]);
                    }
                    continue;
                  }
                  if (i >= 4 && (i & 1) == 0) {
#pragma GCC unroll 4
                    for (size_t k = 0; k < 4; ++k)
#pragma GCC unroll 4
                      for (size_t b = 0; b < kBlock; ++b) acc[k][b] = L::fold(acc[k][b]);
                  }
#pragma GCC unroll 4
                  for (size_t k = 0; k < 4; ++k) {
                    const S qk = L::split_splat(q[k]);
#pragma GCC unroll 4
                    for (size_t b = 0; b < kBlock; ++b) acc[k][b] = L::wide_add(acc[k][b], L::wide_mul(qk, xs[b]));
                  }
                }
#pragma GCC unroll 4
                for (size_t k = 0; k < 4; ++k)
#pragma GCC unroll 4
                  for (size_t b = 0; b < kBlock; ++b) {
                    const size_t o = k * kRows + (v0 + b) * L::kLanes;
                    const V r = finish(acc[k][b], n);
                    L::store(d + o, in.d ? r : L::add(L::load(s + in.a + o), r));
                  }
              }
            });
            break;
          case kZero:
            ip = repeat(ip, body_end, [&](const Instr& in) {
              const V z = L::splat(0);
              for (size_t v = 0; v < 4 * kVecs; ++v) L::store(s + in.dst + v * L::kLanes, z);
            });
            break;
          case kCond:
            ip = repeat(ip, body_end, [&](const Instr& in) {
              uint32_t* const d = s + in.dst;
              const uint32_t* m = a.power_matrices + 16 * size_t(in.p);
              for (size_t v = 0; v < kVecs; ++v) {
                const size_t o = v * L::kLanes;
                V x[4], y[4];
                const V cond = L::load(s + in.b + o);
                for (size_t k = 0; k < 4; ++k) x[k] = mul(cond, L::load(s + in.c + k * kRows + o));
                mat_mul(m, x, y);
                for (size_t k = 0; k < 4; ++k) y[k] = L::add(L::load(s + in.a + k * kRows + o), y[k]);
                for (size_t k = 0; k < 4; ++k) L::store(d + k * kRows + o, y[k]);
              }
            });
            break;
          default:
            ++ip;
            break;
        }
      }
      // The sum divided by the vanishing polynomial (period 4 along the rows), component-major.
      for (size_t v = 0; v < kVecs; ++v) {
        uint32_t pattern[L::kLanes];
        for (size_t i = 0; i < L::kLanes; ++i) pattern[i] = a.inv_zeroed[i & 3];
        const V inv = L::loadu(pattern);
        for (size_t k = 0; k < 4; ++k)
          L::storeu(a.out + k * a.domain + row0 + v * L::kLanes,
                    mul(L::load(s + a.result + k * kRows + v * L::kLanes), inv));
      }
    }
  }
};

}  // namespace ornix::check_kernel
