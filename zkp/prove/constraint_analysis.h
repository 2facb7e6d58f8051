// A pass over a circuit's constraint code that computes nothing but facts about it: the taps
// it reads, the largest output and mix index, its degree in the trace cells and the highest
// power of the mixing challenge it uses.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <tuple>

namespace ornix {

// A value is known only by its degree in the trace cells.
struct DegreeVal {
  size_t degree;
};

inline DegreeVal operator+(DegreeVal a, DegreeVal b) { return {std::max(a.degree, b.degree)}; }
inline DegreeVal operator-(DegreeVal a, DegreeVal b) { return {std::max(a.degree, b.degree)}; }
inline DegreeVal operator*(DegreeVal a, DegreeVal b) { return {a.degree + b.degree}; }

class AnalysisContext {
 public:
  using Val = DegreeVal;
  struct Mix {
    size_t degree;
    size_t power;  // powers of the mixing challenge used so far
  };

  Val tap(size_t group, size_t column, size_t back) {
    taps_.insert({group, column, back});
    return {1};
  }
  Val konst(uint32_t) { return {0}; }
  Val output(size_t i) {
    outputs_used_ = std::max(outputs_used_, i + 1);
    return {0};
  }
  Val mix(size_t i) {
    mix_used_ = std::max(mix_used_, i + 1);
    return {0};
  }
  Mix mix_start() { return {0, 0}; }
  Mix constrain(Mix m, Val v) {
    note_power(m.power);
    ++constraints_;
    return {std::max(m.degree, v.degree), m.power + 1};
  }
  Mix constrain_ext(Mix m, const std::array<Val, 4>& lanes) {
    size_t d = 0;
    for (const Val& l : lanes) d = std::max(d, l.degree);
    return constrain(m, {d});
  }
  Mix mix_if(Mix outer, Val cond, Mix inner) {
    note_power(outer.power);
    return {std::max(outer.degree, cond.degree + inner.degree), outer.power + inner.power};
  }

  const std::set<std::tuple<size_t, size_t, size_t>>& taps() const { return taps_; }
  size_t outputs_used() const { return outputs_used_; }
  size_t mix_used() const { return mix_used_; }
  size_t constraints() const { return constraints_; }
  // Entries of the power table that an evaluation indexes.
  size_t power_count() const { return power_count_; }
  // The degree of the whole sum, noted from the result of the constraint code.
  void note_result_degree(size_t d) { result_degree_ = d; }
  size_t result_degree() const { return result_degree_; }

 private:
  void note_power(size_t p) { power_count_ = std::max(power_count_, p + 1); }

  std::set<std::tuple<size_t, size_t, size_t>> taps_;
  size_t outputs_used_ = 0;
  size_t mix_used_ = 0;
  size_t constraints_ = 0;
  size_t power_count_ = 0;
  size_t result_degree_ = 0;
};

}  // namespace ornix
