// The end of every program that proves a receipt claim, with or without a work record.
#pragma once

#include <span>

#include "circuit-recursion/gen/claim_cells.h"
#include "circuit-recursion/gen/work_cells.h"
#include "circuit-recursion/program/recursion_program.h"
#include "common/error.h"

namespace ornix::recursion::gen {

// Outputs the claim's 74 words, then the work's 36 words when a work is given, and publishes
// the control root and the digest of the claim, or of the work claim {claim, work}.
Result<RecursionProgram> publish_claim(Recorder& r, std::span<const RecVal> root, std::span<const RecVal> claim_words,
                                       const DigestCells& claim, const WorkCells* work);

}  // namespace ornix::recursion::gen
