// The tile loop of the check kernels, written once over a lane type L that supplies
// L::kLanes Montgomery words side by side (load, loadu, store, storeu, splat, add, sub, mul).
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
  static_assert(kRows % L::kLanes == 0);

  // y = M * x for the 4x4 matrix m of a constant extension multiplier.
  static inline void mat_mul(const uint32_t* m, const V* x, V* y) {
    for (size_t k = 0; k < 4; ++k) {
      V acc = L::mul(L::splat(m[4 * k]), x[0]);
      for (size_t i = 1; i < 4; ++i) acc = L::add(acc, L::mul(L::splat(m[4 * k + i]), x[i]));
      y[k] = acc;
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
                         L::mul(L::load(s + in.a + v * L::kLanes), L::load(s + in.b + v * L::kLanes)));
            });
            break;
          case kZero:
            ip = repeat(ip, body_end, [&](const Instr& in) {
              const V z = L::splat(0);
              for (size_t v = 0; v < 4 * kVecs; ++v) L::store(s + in.dst + v * L::kLanes, z);
            });
            break;
          case kTerm:
            ip = repeat(ip, body_end, [&](const Instr& in) {
              uint32_t* const d = s + in.dst;
              const uint32_t* q = a.powers + 4 * size_t(in.p);
              const V q0 = L::splat(q[0]), q1 = L::splat(q[1]), q2 = L::splat(q[2]), q3 = L::splat(q[3]);
              for (size_t v = 0; v < kVecs; ++v) {
                const size_t o = v * L::kLanes;
                const V x = L::load(s + in.b + o);
                L::store(d + o, L::add(L::load(s + in.a + o), L::mul(q0, x)));
                L::store(d + kRows + o, L::add(L::load(s + in.a + kRows + o), L::mul(q1, x)));
                L::store(d + 2 * kRows + o, L::add(L::load(s + in.a + 2 * kRows + o), L::mul(q2, x)));
                L::store(d + 3 * kRows + o, L::add(L::load(s + in.a + 3 * kRows + o), L::mul(q3, x)));
              }
            });
            break;
          case kTermExt:
          case kCond:
            ip = repeat(ip, body_end, [&](const Instr& in) {
              uint32_t* const d = s + in.dst;
              const uint32_t* m = a.power_matrices + 16 * size_t(in.p);
              for (size_t v = 0; v < kVecs; ++v) {
                const size_t o = v * L::kLanes;
                V x[4], y[4];
                if (in.op == kTermExt) {
                  x[0] = L::load(s + in.b + o);
                  x[1] = L::load(s + in.c + o);
                  x[2] = L::load(s + in.d + o);
                  x[3] = L::load(s + in.e + o);
                } else {
                  const V cond = L::load(s + in.b + o);
                  for (size_t k = 0; k < 4; ++k) x[k] = L::mul(cond, L::load(s + in.c + k * kRows + o));
                }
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
                    L::mul(L::load(s + a.result + k * kRows + v * L::kLanes), inv));
      }
    }
  }
};

}  // namespace ornix::check_kernel
