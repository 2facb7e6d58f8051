// The work-carrying recursion drivers: lift, join and resolve whose receipts claim a WorkClaim
// (work receipts), the unwraps that give the plain succinct receipt of a work receipt's inner
// claim, and the compression of a composite receipt into a work receipt. Unlike the plain
// drivers none of them verifies its result.
#pragma once

#include "zkvm/claim/work_claim.h"
#include "zkvm/recursion/recursion_steps.h"

namespace ornix {

// The segment's claim with its work: its own nonce at both ends, its 2^po2 cycles as value.
Result<SuccinctReceipt<WorkClaim>> lift_wkpr(const RecursionPrograms& programs, const SegmentReceipt& segment);

// The input of "join_wkpr.zkr" ("join_unwrap_wkpr.zkr" with `unwrap`): the common control
// root, then both work receipts.
Result<LoadedProgram> prove_join_wkpr_program(const RecursionPrograms& programs, const SuccinctReceipt<WorkClaim>& a,
                                              const SuccinctReceipt<WorkClaim>& b, bool unwrap);
// The input of "resolve_wkpr.zkr" ("resolve_unwrap_wkpr.zkr" with `unwrap`): the conditional's
// control root, the conditional work receipt, the assumption, the remaining assumptions and
// the journal digest.
Result<LoadedProgram> prove_resolve_wkpr_program(const RecursionPrograms& programs,
                                                 const SuccinctReceipt<WorkClaim>& conditional,
                                                 const SuccinctReceipt<Unknown>& assumption, bool unwrap);

// a and b of consecutive runs with touching nonce ranges; the joined work claim.
Result<SuccinctReceipt<WorkClaim>> join_wkpr(const RecursionPrograms& programs, const SuccinctReceipt<WorkClaim>& a,
                                             const SuccinctReceipt<WorkClaim>& b);
// The same join, giving the plain receipt of the joined claim.
Result<SuccinctReceipt<ReceiptClaim>> join_unwrap_wkpr(const RecursionPrograms& programs,
                                                       const SuccinctReceipt<WorkClaim>& a,
                                                       const SuccinctReceipt<WorkClaim>& b);
// The conditional work receipt with its first assumption resolved; the work is kept.
Result<SuccinctReceipt<WorkClaim>> resolve_wkpr(const RecursionPrograms& programs,
                                                const SuccinctReceipt<WorkClaim>& conditional,
                                                const SuccinctReceipt<Unknown>& assumption);
// The same resolve, giving the plain receipt of the resolved claim.
Result<SuccinctReceipt<ReceiptClaim>> resolve_unwrap_wkpr(const RecursionPrograms& programs,
                                                          const SuccinctReceipt<WorkClaim>& conditional,
                                                          const SuccinctReceipt<Unknown>& assumption);
// The plain receipt of a work receipt's inner claim.
Result<SuccinctReceipt<ReceiptClaim>> prove_unwrap_wkpr(const RecursionPrograms& programs,
                                                        const SuccinctReceipt<WorkClaim>& receipt);
// Every segment lifted with its work, the lifts joined from left to right, then each
// assumption resolved in order (a composite assumption compressed without work first).
Result<SuccinctReceipt<WorkClaim>> composite_to_succinct_wkpr(const RecursionPrograms& programs,
                                                              const CompositeReceipt& composite);

}  // namespace ornix
