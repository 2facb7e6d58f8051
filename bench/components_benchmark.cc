// The RV32IM component library in both modes. Witness mode: a multiply row (decoder, 64-bit
// multiply-accumulate, two normalizations; 94 cells) per row over 2^16 rows, through the
// kernels' buffer accessor. Constraint mode: the same row's terms, analysed symbolically once.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "circuit-rv32im/components/constraint_mode.h"
#include "circuit-rv32im/components/decoder.h"
#include "circuit-rv32im/components/mult.h"
#include "circuit-rv32im/components/u32.h"
#include "circuit-rv32im/components/witness_mode.h"
#include "zkp/prove/constraint_analysis.h"

namespace ornix::circuit::rv32im_v2::components {
namespace {

// 2^16 = 65536 rows per iteration, each holding the same multiply row.
constexpr uint64_t kRows = 1 << 16;
constexpr uint16_t kInputs = 6;  // instruction word, rs1, rs2 as halves
// Decoder 16 cells, multiply 47, and two normalizations of 6 each: 16 + 47 + 6 + 6 = 75 layout
// entries, matching the offsets l, l + 16, l + 63 and l + 69 in multiply_row.
constexpr uint16_t kCells = 16 + 47 + 12;

// Templated on the mode, so one body both fills cells (WitnessMode) and builds terms
// (ConstraintMode); the six inputs are read from cells 0 to 5 at row offset 0, and every component
// cell goes through the layout l.
template <class X>
void multiply_row(X& x, Layout l) {
  auto in = [&](uint16_t k) { return x.cell(k, 0); };
  const auto d = exec_Decoder(x, {in(0), in(1)}, l);
  const auto p = exec_MultiplyU32(x, {in(2), in(3)}, {in(4), in(5)}, x.konst(0), x.konst(0), l + 16);
  // The decoder's rd is added to the first product's low half before normalization, so decoder and
  // multiplier outputs meet in one term.
  exec_NormalizeU32(x, {p[0].low + d.rd, p[0].high}, l + 63);
  exec_NormalizeU32(x, {p[1].low, p[1].high}, l + 69);
}

void BM_ComponentsWitnessRows(benchmark::State& state) {
  const uint64_t cols = kInputs + kCells;
  // Column-major: cell k of a row lives at k * kRows + row, as the input loop below writes it.
  std::vector<uint32_t> cells(cols * kRows);
  std::vector<uint16_t> layout(kCells);
  // Component cell k maps to column kInputs + k, so component cells follow the six input columns.
  for (uint16_t k = 0; k < kCells; ++k) layout[k] = kInputs + k;
  auto tables = std::make_unique<cpu::LookupTables>();
  cpu::PreflightTrace trace{};
  for (auto _ : state) {
    // Every iteration starts from all-unset cells rather than from the previous iteration's
    // witness.
    std::fill(cells.begin(), cells.end(), cpu::UNSET_CELL);
    for (uint64_t row = 0; row < kRows; ++row) {
      // Multiplicative hashes of the row index, wrapping mod 2^32, so each row multiplies
      // different operands.
      const uint32_t a = uint32_t(row * 0x9E3779B9u), b = uint32_t(row * 0x85EBCA6Bu);
      // Every row carries the same instruction word, split like the operands into a low and a high
      // 16-bit half.
      const uint32_t inputs[kInputs] = {0x02B50533 & 0xFFFF, 0x02B50533 >> 16, a & 0xFFFF, a >> 16, b & 0xFFFF, b >> 16};
      for (uint16_t k = 0; k < kInputs; ++k) cells[k * kRows + row] = Fp(inputs[k]).raw();
    }
    cpu::RawBuffer raw{cells.data(), kRows, cols, true};
    cpu::MutableBufObj buf(&raw);
    cpu::ExecContext ctx{&trace, tables.get(), 0};
    for (uint64_t row = 0; row < kRows; ++row) {
      ctx.cycle = row;
      // A fresh WitnessMode per row, built after ctx.cycle is set to that row.
      WitnessMode x(ctx, &buf);
      multiply_row(x, layout.data());
    }
    benchmark::DoNotOptimize(cells.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kRows));
}
BENCHMARK(BM_ComponentsWitnessRows)->Unit(benchmark::kMillisecond);

void BM_ComponentsConstraintBuild(benchmark::State& state) {
  std::vector<uint16_t> layout(kCells);
  for (uint16_t k = 0; k < kCells; ++k) layout[k] = kInputs + k;
  for (auto _ : state) {
    AnalysisContext ac;
    ConstraintMode<AnalysisContext> x(ac);
    multiply_row(x, layout.data());
    // Reading the result's power keeps the built terms from being optimized away.
    benchmark::DoNotOptimize(x.result().power);
  }
}
BENCHMARK(BM_ComponentsConstraintBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components
