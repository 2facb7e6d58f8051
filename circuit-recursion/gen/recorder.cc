/*
 * Turns the seal check's arithmetic into program instructions through a ProgramBuilder. Operations
 * on constants are folded at generation time, and cells are emitted only for values that are not
 * constant. cell() gives a constant its cell the first time it is needed and caches it in consts_
 * by its four raw elements, so each nonzero constant is emitted at most once per Recorder. Digests
 * and generator states are carried as the base cell of a consecutive run. Results the prover
 * supplies, such as inverses and bit splits, are followed by equalities that pin them down.
 */
#include "circuit-recursion/gen/recorder.h"

#include <string>

#include "common/fatal.h"

namespace ornix::recursion::gen {
namespace {

// The map key of a constant: its four elements as raw integers.
std::array<uint32_t, 4> key(const FpExt& v) { return {v[0].raw(), v[1].raw(), v[2].raw(), v[3].raw()}; }
// True only for a constant equal to the base element c placed in element 0.
bool is(const RecVal& v, Fp c) { return v.is_const && v.value == FpExt(c); }
// The field element -d for a negative address difference d.
uint32_t step_of(uint32_t from, uint32_t to) { return to >= from ? to - from : Fp::kP - (from - to); }

}  // namespace

Cell Recorder::cell(const Val& v) {
  if (!v.is_const) return v.cell;
  // Zero never gets its own cell or cache entry.
  if (v.value == FpExt()) return kZeroCell;
  auto it = consts_.find(key(v.value));
  if (it != consts_.end()) return it->second;
  Cell c;
  // An element with elements 2 and 3 clear fits one builder constant. A wider one is built as lo +
  // hi * x^2, with lo = v0 + v1 x and hi = v2 + v3 x. The recursion on lo and hi stops after one
  // level because both have elements 2 and 3 clear.
  if (v.value[2] == Fp() && v.value[3] == Fp()) {
    c = b_.konst(v.value[0], v.value[1]);
  } else {
    const Cell x = cell(konst(FpExt(Fp(), Fp::one(), Fp(), Fp())));
    const FpExt x2v(Fp(), Fp(), Fp::one(), Fp());
    Cell x2;
    // x * x is cached under the key of the element with only element 2 set, so it is emitted once
    // and a later request for that constant reuses it.
    if (auto f = consts_.find(key(x2v)); f != consts_.end()) {
      x2 = f->second;
    } else {
      x2 = b_.mul(x, x);
      consts_.emplace(key(x2v), x2);
    }
    const Cell lo = cell(konst(FpExt(v.value[0], v.value[1], Fp(), Fp())));
    const Cell hi = cell(konst(FpExt(v.value[2], v.value[3], Fp(), Fp())));
    c = b_.add(lo, b_.mul(hi, x2));
  }
  // Cached after the recursive calls, which may already have added lo, hi, x and x^2.
  consts_.emplace(key(v.value), c);
  return c;
}

// Any op other than add or sub emits a multiplication.
Recorder::Val Recorder::binary(MicroOp op, const Val& a, const Val& b) {
  const Cell ca = cell(a), cb = cell(b);
  switch (op) {
    case MicroOp::kAdd: return of(b_.add(ca, cb));
    case MicroOp::kSub: return of(b_.sub(ca, cb));
    default: return of(b_.mul(ca, cb));
  }
}

Recorder::Val Recorder::add(Val a, Val b) {
  if (a.is_const && b.is_const) return konst(a.value + b.value);
  if (is(a, Fp())) return b;
  if (is(b, Fp())) return a;
  return binary(MicroOp::kAdd, a, b);
}

Recorder::Val Recorder::sub(Val a, Val b) {
  // Only a zero on the right is dropped; 0 - b still needs an instruction to negate b.
  if (a.is_const && b.is_const) return konst(a.value - b.value);
  if (is(b, Fp())) return a;
  return binary(MicroOp::kSub, a, b);
}

Recorder::Val Recorder::mul(Val a, Val b) {
  if (a.is_const && b.is_const) return konst(a.value * b.value);
  // A zero factor gives constant zero and emits nothing, even when the other side is a cell.
  if (is(a, Fp()) || is(b, Fp())) return konst(FpExt());
  if (is(a, Fp::one())) return b;
  if (is(b, Fp::one())) return a;
  return binary(MicroOp::kMul, a, b);
}

Recorder::Val Recorder::inv(Val a) {
  if (a.is_const) {
    if (a.value == FpExt()) fatal("recursion program: inverse of the constant zero");
    return konst(a.value.inv());
  }
  // The builder's inverse cell is not trusted alone. a * i = 1 pins it down, and a zero a makes
  // that equality fail at run time.
  const Val i = of(b_.inv(a.cell));
  eq(mul(a, i), konst(FpExt::one()));
  return i;
}

void Recorder::eq(Val a, Val b) {
  // Two constants are compared here and emit no instruction.
  if (a.is_const && b.is_const) {
    if (a.value != b.value) fatal("recursion program: two different constants asserted equal");
    return;
  }
  const Cell ca = cell(a);
  const Cell cb = cell(b);
  b_.eq(ca, cb);
}

void Recorder::eq_digest(const Dig& a, const Dig& b) {
  for (size_t i = 0; i < 8; ++i) eq(word(a, i), word(b, i));
}

Recorder::Val Recorder::lane(Val v, size_t k) {
  if (v.is_const) return konst(FpExt(v.value[k]));
  // Element k is addressed as the pair (k / 2, k % 2), so element 3 is (1, 1).
  return of(b_.extract(v.cell, static_cast<uint32_t>(k / 2), static_cast<uint32_t>(k % 2)));
}

Recorder::Val Recorder::compose_ext(const std::array<Val, 4>& c) {
  Val out = c[0];
  // out = c0 + c1 e1 + c2 e2 + c3 e3, with e_k the element with only element k set. Constant
  // components fold through add and mul.
  for (size_t k = 1; k < 4; ++k) {
    FpExt m;
    m[k] = Fp::one();
    out = add(out, mul(c[k], konst(m)));
  }
  return out;
}

std::vector<Recorder::Val> Recorder::read_one_word_items(size_t n, bool integers) {
  b_.read_header(static_cast<uint32_t>(n), IopLayout::kOneWord);
  std::vector<Cell> raw;
  // All bodies are read before any element is extracted.
  for (size_t i = 0; i < n; ++i) raw.push_back(b_.read_body(integers));
  // The circuit does not hold the upper elements of a one-word item at zero: keep element 0.
  std::vector<Val> out;
  for (Cell c : raw) out.push_back(lane(of(c), 0));
  return out;
}

std::vector<Recorder::Val> Recorder::read_elems(size_t n) { return read_one_word_items(n, false); }

std::vector<Recorder::Val> Recorder::read_integers(size_t n) { return read_one_word_items(n, true); }

std::vector<Recorder::Val> Recorder::read_ext(size_t n) {
  b_.read_header(static_cast<uint32_t>(n), IopLayout::kItemMajor);
  std::vector<Val> out;
  // Same as read_ext_elem_major except for the layout flag in the header.
  for (size_t i = 0; i < n; ++i) out.push_back(of(b_.read_body(false)));
  return out;
}

std::vector<Recorder::Val> Recorder::read_ext_elem_major(size_t n) {
  b_.read_header(static_cast<uint32_t>(n), IopLayout::kElemMajor);
  std::vector<Val> out;
  for (size_t i = 0; i < n; ++i) out.push_back(of(b_.read_body(false)));
  return out;
}

std::vector<Recorder::Dig> Recorder::read_digests(size_t n) {
  // Digest words are integers; only element 0 of each cell enters a hash, and a digest that is
  // compared is first rebuilt from element 0 (digest_of).
  b_.read_header(static_cast<uint32_t>(8 * n), IopLayout::kOneWord);
  std::vector<Dig> out;
  // n digests are 8 * n bodies; a digest is kept as the cell of its word 0, so n = 2 keeps bodies
  // 0 and 8.
  for (size_t i = 0; i < 8 * n; ++i) {
    const Cell c = b_.read_body(true);
    if (i % 8 == 0) out.push_back(Dig{c});
  }
  return out;
}

Recorder::Dig Recorder::hash_elems(std::span<const Val> v) {
  std::vector<Cell> cells;
  // Constants among the inputs get their cells before the single hash instruction.
  for (const Val& x : v) cells.push_back(cell(x));
  return Dig{b_.hash_elems(cells)};
}

Recorder::Dig Recorder::hash_ext_elems(std::span<const Val> v) {
  std::vector<Val> lanes;
  for (const Val& x : v)
    for (size_t l = 0; l < 4; ++l) lanes.push_back(lane(x, l));
  return hash_elems(lanes);
}

Recorder::Dig Recorder::hash_ext_elem_major(std::span<const Val> v) {
  std::vector<Val> lanes;
  // Element-major: for values x0 and x1 the order is x0[0], x1[0], x0[1], x1[1], and so on.
  for (size_t l = 0; l < 4; ++l)
    for (const Val& x : v) lanes.push_back(lane(x, l));
  return hash_elems(lanes);
}

Recorder::State Recorder::permute(const State& s, const Dig* d) {
  // A zero state and a missing digest are both passed as kZeroCell; the result is never the zero
  // state.
  return State{false, b_.permute_state(s.zero ? kZeroCell : s.base, d ? d->base : kZeroCell)};
}

std::vector<Recorder::Val> Recorder::position_bits(const std::array<Val, 4>& e, size_t bits) {
  // The first draw decides; it must be nonzero (the later draws serve only when it is zero).
  inv(e[0]);
  std::vector<Val> bit = canonical_bits(e[0]);
  bit.resize(bits);
  return bit;
}

std::vector<Recorder::Val> Recorder::canonical_bits(Val e) {
  const Cell v = cell(e);
  std::vector<Val> t, bit;
  // t[i] is v AND 2^i from the builder, so it should be 0 or 2^i.
  for (uint32_t i = 0; i < 31; ++i) t.push_back(of(b_.bit_and_elem(v, cell(konst(FpExt(Fp(1u << i)))))));
  Val sum = konst(FpExt()), low = konst(FpExt());
  for (uint32_t i = 0; i < 31; ++i) {
    // Dividing by 2^i and checking bi^2 = bi forces t[i] to be exactly 0 or 2^i.
    const Val bi = mul(t[i], konst(FpExt(Fp(1u << i).inv())));
    eq(mul(bi, bi), bi);
    bit.push_back(bi);
    sum = add(sum, t[i]);
    // low is the value of bits 0 to 26, at most 2^27 - 1 < p. It is zero in the field only when
    // all those bits are clear.
    if (i == 26) low = sum;
  }
  // The bits are those of the element itself, not of element + p: their integer must be
  // below p = 15 * 2^27 + 1, so when bits 27 to 30 are all set the bits below are all clear.
  eq(sum, e);
  const Val top_low = mul(bit[27], bit[28]);
  const Val top_high = mul(bit[29], bit[30]);
  const Val top = mul(top_low, top_high);
  // top is 1 only when bits 27 to 30 are all set, so top * low = 0 excludes values at or above p.
  eq(mul(top, low), konst(FpExt()));
  return bit;
}

std::vector<Recorder::Val> Recorder::small_bits(Val v, size_t bits) {
  const Cell c = cell(v);
  std::vector<Val> out;
  Val sum = konst(FpExt());
  for (uint32_t i = 0; i < bits; ++i) {
    // Same check as canonical_bits without the range test. The sum is unique only because the
    // caller promises v < 2^bits < p.
    const Val t = of(b_.bit_and_elem(c, cell(konst(FpExt(Fp(1u << i))))));
    const Val bi = mul(t, konst(FpExt(Fp(1u << i).inv())));
    eq(mul(bi, bi), bi);
    out.push_back(bi);
    sum = add(sum, t);
  }
  eq(sum, v);
  return out;
}

Cell Recorder::consecutive(std::span<const Val> v, uint32_t stride) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].is_const || v[i].cell.addr != v[0].cell.addr + stride * i)
      fatal("recursion program: a selected table is not consecutive cells");
  // The table's first cell is the start the select instruction indexes from.
  return v[0].cell;
}

Recorder::Val Recorder::select(Val index, std::span<const Val> table) {
  const Cell start = consecutive(table, 1);
  return of(b_.select(cell(index), start, 1));
}

Recorder::Dig Recorder::select_digest(Val index, std::span<const Dig> table) {
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].base.addr != table[0].base.addr + 8 * i) fatal("recursion program: digests not consecutive");
  const Cell idx = cell(index);
  Cell first{};
  for (uint32_t w = 0; w < 8; ++w) {
    // Eight selects, one per word with stride 8. The results are treated as the chosen digest's
    // consecutive words, and the first is its base.
    const Cell c = b_.select(idx, Cell{table[0].base.addr + w}, 8);
    if (w == 0) first = c;
  }
  return Dig{first};
}

std::pair<Recorder::Dig, Recorder::Dig> Recorder::swap(Val bit, const Dig& a, const Dig& b) {
  const Cell sel = cell(bit);
  Cell left{}, right{};
  for (uint32_t w = 0; w < 8; ++w) {
    // The select picks start + bit * step, with the step taken as a field element. For a at 100
    // and b at 40 the step is p - 60, and 100 + (p - 60) reaches 40 when bit is 1.
    const Cell c = b_.select(sel, Cell{a.base.addr + w}, step_of(a.base.addr + w, b.base.addr + w));
    if (w == 0) left = c;
  }
  // The mirrored selects give the other half of the pair: b when bit is 0, a when it is 1.
  for (uint32_t w = 0; w < 8; ++w) {
    const Cell c = b_.select(sel, Cell{b.base.addr + w}, step_of(b.base.addr + w, a.base.addr + w));
    if (w == 0) right = c;
  }
  return {Dig{left}, Dig{right}};
}

Recorder::Dig Recorder::digest_of(std::span<const Val> words) {
  std::vector<Cell> cells;
  for (const Val& w : words) cells.push_back(cell(w));
  Cell first{};
  for (size_t i = 0; i < 8; ++i) {
    // Adding zero copies each of the first eight words, constants included, into fresh cells that
    // form the consecutive run a digest needs.
    const Cell c = b_.add(cells[i], kZeroCell);
    if (i == 0) first = c;
  }
  return Dig{first};
}

}  // namespace ornix::recursion::gen
