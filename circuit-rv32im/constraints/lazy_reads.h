// A context of the constraint concept over another one that reads a cell or a global only
// when a value made from it reaches an operation. The circuit's components read whole
// register structs of earlier rows (a state 4 rows back, say) and use a few of their cells;
// the cells never used are no taps of the circuit and no steps of its program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ornix::circuit::rv32im_v2 {

template <class C>
class LazyReadContext {
 public:
  // A value, or the read that will make it: a tap (group, column, back), an output or a mix
  // cell. A read is made each time a pending value is used; the context below makes equal
  // reads once.
  class Val {
   public:
    enum class Kind : uint8_t { Value, Tap, Output, Mix };
    Val() = default;
    Val(typename C::Val v) : v_(v) {}
    Val(LazyReadContext* ctx, Kind kind, size_t a, size_t b = 0, size_t back = 0)
        : ctx_(ctx), kind_(kind), a_(a), b_(b), back_(back) {}

    typename C::Val get() const {
      switch (kind_) {
        case Kind::Tap:
          return ctx_->c_.tap(a_, b_, back_);
        case Kind::Output:
          return ctx_->c_.output(a_);
        case Kind::Mix:
          return ctx_->c_.mix(a_);
        default:
          return v_;
      }
    }

    friend Val operator+(const Val& a, const Val& b) { return Val(a.get() + b.get()); }
    friend Val operator-(const Val& a, const Val& b) { return Val(a.get() - b.get()); }
    friend Val operator*(const Val& a, const Val& b) { return Val(a.get() * b.get()); }

   private:
    LazyReadContext* ctx_ = nullptr;
    Kind kind_ = Kind::Value;
    size_t a_ = 0, b_ = 0, back_ = 0;
    typename C::Val v_{};
  };
  using Mix = typename C::Mix;

  explicit LazyReadContext(C& c) : c_(c) {}

  Val tap(size_t group, size_t column, size_t back) { return Val(this, Val::Kind::Tap, group, column, back); }
  Val konst(uint32_t v) { return Val(c_.konst(v)); }
  Val output(size_t i) { return Val(c_.output(i)); }
  Val mix(size_t i) { return Val(c_.mix(i)); }
  Mix mix_start() { return c_.mix_start(); }
  Mix constrain(const Mix& m, const Val& v) { return c_.constrain(m, v.get()); }
  Mix constrain_ext(const Mix& m, const std::array<Val, 4>& l) {
    return c_.constrain_ext(m, std::array<typename C::Val, 4>{l[0].get(), l[1].get(), l[2].get(), l[3].get()});
  }
  Mix mix_if(const Mix& outer, const Val& cond, const Mix& inner) { return c_.mix_if(outer, cond.get(), inner); }
  // Whole extension values, where the context below keeps them: the lanes read from the last
  // one down, as the packing uses them.
  std::array<Val, 4> ext_whole(const std::array<Val, 4>& l)
    requires requires(C& c, std::array<typename C::Val, 4> v) { c.ext_whole(v); }
  {
    std::array<typename C::Val, 4> v;
    for (size_t k = 4; k-- > 0;) v[k] = l[k].get();
    return wrap(c_.ext_whole(v));
  }
  std::array<Val, 4> ext_konst(const std::array<uint32_t, 4>& k)
    requires requires(C& c) { c.ext_konst(k); }
  {
    return wrap(c_.ext_konst(k));
  }

 private:
  static std::array<Val, 4> wrap(const std::array<typename C::Val, 4>& v) { return {Val(v[0]), Val(v[1]), Val(v[2]), Val(v[3])}; }

  C& c_;
};

}  // namespace ornix::circuit::rv32im_v2
