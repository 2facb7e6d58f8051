// Test harnesses for the row kernel: single rows over hand-set buffers, and whole builder
// programs through the preflight and witness generation.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <vector>

#include "circuit-recursion/builder/program_builder.h"
#include "circuit-recursion/kernels/step_exec_cpu.h"
#include "circuit-recursion/kernels/witness_exec.h"
#include "circuit-recursion/witgen/machine_context.h"

namespace ornix::recursion {

// Rows of a buffer of `steps` rows, set by hand; memory and input values given directly.
struct RowHarness {
  size_t steps;
  std::vector<Fp> code, data, out;
  std::vector<FpExt> wom = std::vector<FpExt>(4096);
  std::vector<RowRecord> records;
  std::vector<FpExt> iop;
  RecursionTrace trace;

  explicit RowHarness(size_t steps_ = 128)
      : steps(steps_), code(kCodeSize * steps_, Fp()), data(kDataColumns * steps_, Fp::invalid()),
        out(kGlobalCount, Fp::invalid()), records(steps_) {}

  Fp& code_at(size_t row, size_t col) { return code[col * steps + row]; }
  Fp& data_at(size_t row, size_t col) { return data[col * steps + row]; }
  void set_row(size_t row, const std::vector<std::pair<size_t, uint32_t>>& words) {
    for (auto [col, v] : words) code_at(row, col) = Fp(v);
  }

  // Runs one row; returns the memory accesses it handed on.
  std::vector<std::array<uint32_t, 5>> run(size_t row) {
    trace = RecursionTrace{wom.data(), records.data(), iop.data(), static_cast<uint32_t>(wom.size()),
                           static_cast<uint32_t>(steps), static_cast<uint32_t>(iop.size())};
    MachineContext ctx(WitnessBuffers{code.data(), data.data(), out.data()}, trace, steps);
    Fp* args[3] = {code.data(), out.data(), data.data()};
    EXPECT_EQ(step_exec(&ctx, steps, row, args), Fp::zero());
    std::vector<std::array<uint32_t, 5>> handed;
    for (size_t i = 0; i < kMaxWomRowsPerCycle; ++i) {
      const WomArgumentRow& e = ctx.wom_rows().entries()[row * kMaxWomRowsPerCycle + i];
      if (!e.empty()) handed.push_back(e.words);
    }
    return handed;
  }
};

// A builder program through the preflight and witness generation with the row kernel.
struct ProgramRun {
  RecursionProgram program;
  RecursionPreflight preflight;
  size_t steps;
  std::vector<Fp> code, data, out;
  std::vector<WomArgumentRow> wom_rows;  // sorted
  std::vector<uint32_t> firsts;          // each row's first index in the sorted list
  Status status;

  ProgramRun(RecursionProgram p, std::vector<uint32_t> input, uint32_t mode)
      : program(std::move(p)), preflight(WordQueue(std::move(input))) {
    Status s = preflight.run(program.code);
    EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error().to_string());
    steps = 128;
    while (steps < program.rows() + kZkCycles / 8) steps *= 2;
    code.assign(kCodeSize * steps, Fp());
    for (size_t r = 0; r < program.rows(); ++r)
      for (size_t c = 0; c < kCodeSize; ++c) code[c * steps + r] = program.row(r)[c];
    data.assign(kDataColumns * steps, Fp::invalid());
    out.assign(kGlobalCount, Fp::invalid());
    // Reads of the finished memory may reach past the last written address (EQ and
    // READ_IOP_HEADER results are never written): pad with zeros.
    wom = preflight.wom();
    wom.resize(wom.size() + 16);
    RecursionTrace trace{wom.data(), preflight.mutable_records().data(), preflight.iop_values().data(),
                         static_cast<uint32_t>(wom.size()), static_cast<uint32_t>(preflight.records().size()),
                         static_cast<uint32_t>(preflight.iop_values().size())};
    status = recursion_witgen(
        mode, WitnessBuffers{code.data(), data.data(), out.data()}, trace, steps,
        [](MachineContext& ctx, size_t row) { step_exec_row(ctx, row); },
        [&](MachineContext& ctx, size_t row) {
          if (row != 0) return;
          wom_rows = ctx.wom_rows().entries();
          firsts = ctx.wom_rows().counters();
        });
  }

  std::vector<FpExt> wom;
};

}  // namespace ornix::recursion
