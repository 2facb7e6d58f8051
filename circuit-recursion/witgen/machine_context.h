// What witness generation of the recursion circuit works with: the preflight's trace (the
// finished write-once memory, the input values and the per-row records), the witness
// buffers, and the write-once-memory row table. The generated row steps reach all of it
// through the context's hooks only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "circuit-recursion/preflight/recursion_preflight.h"
#include "circuit-recursion/witgen/row_runs.h"
#include "circuit-recursion/witgen/wom_table.h"
#include "core/fp.h"
#include "core/fp_ext.h"

namespace ornix::recursion {

// The preflight's results as witness generation reads them; the IOP cursors of the records
// advance as rows execute, so a trace serves one witness generation.
struct RecursionTrace {
  const FpExt* wom = nullptr;
  RowRecord* rows = nullptr;
  const FpExt* iop = nullptr;
  uint32_t wom_size = 0;
  uint32_t row_count = 0;
  uint32_t iop_count = 0;
};

// Column-major cells of steps rows: code (23 columns), data (128), and the 32 outputs.
struct WitnessBuffers {
  Fp* code = nullptr;
  Fp* data = nullptr;
  Fp* out = nullptr;
};

// Reads of memory or input that the preflight did not record. They throw std::runtime_error,
// the failure path of row steps (row_runs.h): the failing chunk of rows stops, and witness
// generation returns the error once every chunk has finished.
[[noreturn]] void fail_unwritten_read(uint32_t address, uint32_t wom_size);
[[noreturn]] void fail_input_read(uint32_t index, uint32_t iop_count);

class MachineContext {
 public:
  MachineContext(WitnessBuffers buffers, RecursionTrace& trace, size_t steps)
      : buffers_(buffers), trace_(trace), steps_(steps), wom_rows_(trace.row_count) {}

  const WitnessBuffers& buffers() const { return buffers_; }
  size_t steps() const { return steps_; }
  RecursionTrace& trace() { return trace_; }
  WomTable& wom_rows() { return wom_rows_; }

  // The finished memory at an address word (the word p is address 0). An address past the
  // cells the preflight wrote fails the row (see fail_unwritten_read).
  FpExt wom_read(Fp address) const {
    const uint32_t a = address.as_u32();
    if (a >= trace_.wom_size) [[unlikely]]
      fail_unwritten_read(a, trace_.wom_size);
    return trace_.wom[a];
  }
  // The row's next input value. A read past the values the preflight read fails the row.
  FpExt read_iop(size_t row) {
    uint32_t& cursor = trace_.rows[row].iop_cursor;
    if (cursor >= trace_.iop_count) [[unlikely]]
      fail_input_read(cursor, trace_.iop_count);
    return trace_.iop[cursor++];
  }
  // One memory access of the row, for the write-once-memory argument.
  void plonk_write_wom(size_t row, const std::array<Fp, 5>& entry) { wom_rows_.write(row, entry); }
  // The row's next entry of the sorted access list.
  std::array<Fp, 5> wom_read_back(size_t row) { return wom_rows_.read_back(row); }

 private:
  WitnessBuffers buffers_;
  RecursionTrace& trace_;
  size_t steps_;
  WomTable wom_rows_;
};

// Witness generation over the row steps: exec(ctx, row) for every program row in the
// mode's order of runs, then the write-once-memory argument (sort, shares, the sorted
// predecessor of each row's share in data columns 0 to 4 of the row before), then
// verify(ctx, row) for every row. The first failure ends it.
template <typename Exec, typename Verify>
Status recursion_witgen(uint32_t mode, WitnessBuffers buffers, RecursionTrace& trace, size_t steps, Exec exec,
                        Verify verify) {
  MachineContext ctx(buffers, trace, steps);
  ORNIX_TRY(execute_runs(std::span<const RowRecord>(trace.rows, trace.row_count), mode,
                         [&](size_t row) { exec(ctx, row); }));
  ctx.wom_rows().sort_and_scan();
  ctx.wom_rows().inject_backs(buffers.data, steps);
  return execute_rows(trace.row_count, mode, [&](size_t row) { verify(ctx, row); });
}

}  // namespace ornix::recursion
