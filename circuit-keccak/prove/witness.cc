#include "circuit-keccak/prove/witness.h"

#include <cstdlib>
#include <string>

#include "circuit-keccak/kernels/entry.h"
#include "zkp/hal/parallel.h"
#include "zkp/prove/prove_profile.h"

namespace ornix::circuit::keccak {

// For a record with bits 16, per_word is 2, so value i comes from pool word offset + i / 2,
// shifted right by (i % 2) * 16. Data is column-major, with cell (row, col) at col * rows + row.
void scatter_preflight(const KeccakPreflight& p, Fp* data, size_t rows) {
  // Records write disjoint cells (each its own row and columns), so they are independent.
  hal_detail::parallel_ranges(p.scatter.size(), 1024, [&](size_t begin, size_t end) {
    for (size_t r = begin; r < end; ++r) {
      const ScatterInfo& s = p.scatter[r];
      const uint32_t per_word = 32 / s.bits;
      // 32 bits needs its own case because 1u << 32 is undefined behaviour.
      const uint32_t mask = s.bits == 32 ? 0xFFFFFFFF : (1u << s.bits) - 1;
      for (uint32_t i = 0; i < s.count; ++i) {
        const uint32_t word = p.pool[s.offset + i / per_word];
        const uint32_t value = (word >> ((i % per_word) * s.bits)) & mask;
        data[size_t(s.column + i) * rows + s.row] = Fp(value);
      }
    }
  });
}

Status run_witgen(WitgenMode mode, const KeccakPreflight& p, Fp* global, Fp* data, size_t rows) {
  using namespace cpu;
  RawBuffer buffers[2] = {
      {reinterpret_cast<uint32_t*>(global), 1, GLOBAL_COLUMNS, true},
      {reinterpret_cast<uint32_t*>(data), rows, DATA_COLUMNS, true},
  };
  // The lanes are passed as raw 64-bit words, together with the per-cycle state_index from the
  // preflight.
  const KeccakPreflightTrace trace{reinterpret_cast<const uint64_t*>(p.inputs.data()),
                                   static_cast<uint32_t>(p.inputs.size()), p.state_index.data()};
  char* failure =
      ornix_circuit_keccak_cpu_witgen(static_cast<uint32_t>(mode), buffers, &trace, static_cast<uint32_t>(rows));
  // A null pointer means success. Otherwise the message is copied and then released with
  // std::free.
  if (failure == nullptr) return {};
  std::string text(failure);
  std::free(failure);
  return Error(std::move(text));
}

namespace {

// f() within the profiling range `name`.
template <typename F>
auto in_range(const char* name, F&& f) {
  ProfileRange range(name);
  return f();
}

}  // namespace

Result<KeccakWitness> keccak_witness(CpuHal& hal, std::span<const KeccakLanes> states, uint32_t po2,
                                     WitgenMode mode) {
  // The preflight refuses a bad batch before any buffer is allocated. All three buffers start as
  // Fp::invalid().
  ORNIX_ASSIGN_OR_RETURN(const KeccakPreflight p, in_range("preflight", [&] { return keccak_preflight(states, po2); }));
  const size_t rows = size_t{1} << po2;
  KeccakWitness w{hal.new_elem_buffer_filled("global", cpu::GLOBAL_COLUMNS, Fp::invalid()),
                  hal.new_elem_buffer_filled("code", rows, Fp::invalid()),
                  in_range("alloc(data)",
                           [&] { return hal.new_elem_buffer_filled("data", cpu::DATA_COLUMNS * rows, Fp::invalid()); }),
                  po2};
  {
    auto g = w.global.write_slice();
    // Only 2^po2 is set here. The witness entry writes the 16 claim-digest halves.
    g[16] = Fp(static_cast<uint32_t>(rows));
    auto d = w.data.write_slice();
    in_range("scatter", [&] { scatter_preflight(p, d.data(), rows); });
    // A witgen failure returns its text at this point. The write slices end with this block,
    // before the zeroize touches the same buffers.
    ORNIX_TRY(in_range("witgen", [&] { return run_witgen(mode, p, g.data(), d.data(), rows); }));
  }
  in_range("zeroize", [&] {
    // code is never written, so it ends all zero. The data cells that neither the scatter nor
    // witgen set are zeroed as well.
    hal.zeroize_undefined(w.code);
    hal.zeroize_undefined(w.data);
  });
  return w;
}

}  // namespace ornix::circuit::keccak
