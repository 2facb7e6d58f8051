/*
 * Records constraint nodes with equal nodes shared. add() dedups nodes by a seven-word key. op()
 * folds constant pairs and identity operands before adding. term, term_ext and cond return the
 * incoming mix unchanged when their contribution is known to be zero.
 */
#include "zkp/prove/check_tape.h"

#include <utility>

namespace ornix {

uint32_t CheckTape::add(const Node& n) {
  // The last key word is the raw constant for kConst and the power otherwise, so equal terms at
  // different powers stay distinct nodes.
  const std::array<uint32_t, 7> key = {uint32_t(n.kind), n.a, n.b, n.c, n.d, n.e, n.kind == kConst ? n.word : n.power};
  // On a duplicate key, try_emplace keeps the earlier id; a fresh node takes the next index.
  auto [it, fresh] = index_.try_emplace(key, uint32_t(nodes_.size()));
  if (fresh) nodes_.push_back(n);
  return it->second;
}

uint32_t CheckTape::konst(Fp v) {
  Node n{kConst};
  n.word = v.raw();
  return add(n);
}

uint32_t CheckTape::op(Kind kind, uint32_t a, uint32_t b) {
  const Node& x = nodes_[a];
  const Node& y = nodes_[b];
  if (x.kind == kConst && y.kind == kConst) {
    const Fp u = Fp::from_raw(x.word), w = Fp::from_raw(y.word);
    // Only kAdd, kSub and kMul reach here, so any kind other than add or subtract folds as a
    // product.
    return konst(kind == kAdd ? u + w : kind == kSub ? u - w : u * w);
  }
  const uint32_t zero = Fp::zero().raw(), one = Fp::one().raw();
  switch (kind) {
    case kAdd:
      if (is_const(a, zero)) return b;
      if (is_const(b, zero)) return a;
      break;
    case kSub:
      if (is_const(b, zero)) return a;
      if (a == b) return konst(Fp::zero());
      break;
    default:
      if (is_const(a, zero) || is_const(b, zero)) return konst(Fp::zero());
      if (is_const(a, one)) return b;
      if (is_const(b, one)) return a;
      break;
  }
  if (kind != kSub && a > b) std::swap(a, b);  // x + y and y + x are one node
  return add({kind, a, b});
}

uint32_t CheckTape::term(uint32_t m, uint32_t v, uint32_t power) {
  if (is_const(v, Fp::zero().raw())) return m;
  Node n{kTerm, m, v};
  n.power = power;
  return add(n);
}

uint32_t CheckTape::term_ext(uint32_t m, const std::array<uint32_t, 4>& lanes, uint32_t power) {
  const uint32_t zero = Fp::zero().raw();
  // Lanes {v,0,0,0} become term(m, v, power), which returns m when v is zero too.
  if (is_const(lanes[1], zero) && is_const(lanes[2], zero) && is_const(lanes[3], zero)) return term(m, lanes[0], power);
  Node n{kTermExt, m, lanes[0], lanes[1], lanes[2], lanes[3]};
  n.power = power;
  return add(n);
}

uint32_t CheckTape::cond(uint32_t outer, uint32_t selector, uint32_t inner, uint32_t power) {
  // An inner chain that is still the start adds nothing, and neither does a zero selector, so
  // outer is returned.
  if (inner == start() || is_const(selector, Fp::zero().raw())) return outer;
  Node n{kCond, outer, selector, inner};
  n.power = power;
  return add(n);
}

}  // namespace ornix
