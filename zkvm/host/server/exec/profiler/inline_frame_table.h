// The inline frame table: every inlined-subroutine entry of the guest's DWARF gives the
// address ranges of its inlined code (filed by start address) and, for the first instance of
// each inlined function, the frame that names it at its call site.
#pragma once

#include "common/error.h"
#include "zkvm/host/server/exec/profiler/frame.h"

namespace ornix::profiler {

class DwarfImage;

// Builds the table. Problems within one inlined-subroutine entry skip that entry; an
// unreadable unit header or line program header, or a failing entry walk, fails the build.
Result<InlineFrameTable> build_inline_frame_table(const DwarfImage& image);

}  // namespace ornix::profiler
