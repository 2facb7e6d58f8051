// The recursion drivers that turn succinct receipts into succinct receipts: join, union,
// resolve and identity (under "poseidon_254"). Each queues its program's input, runs it,
// rebuilds the claim from the output and assembles the receipt; join, union and resolve verify
// it before returning it.
#pragma once

#include "zkvm/claim/union_claim.h"
#include "zkvm/recursion/recursion_run.h"

namespace ornix {

// The segment's claim proved by the lift program of its po2.
Result<SuccinctReceipt<ReceiptClaim>> lift(const RecursionPrograms& programs, const SegmentReceipt& segment);
// Every segment lifted, the lifts joined in order, then each assumption resolved in order.
Result<SuccinctReceipt<ReceiptClaim>> composite_to_succinct(const RecursionPrograms& programs,
                                                            const CompositeReceipt& composite);
// The receipt whose claim spans a (the earlier run) and b.
Result<SuccinctReceipt<ReceiptClaim>> join(const RecursionPrograms& programs, const SuccinctReceipt<ReceiptClaim>& a,
                                           const SuccinctReceipt<ReceiptClaim>& b);
// The receipt of the UnionClaim of two assumption receipts, ordered by their assumption digests.
Result<SuccinctReceipt<UnionClaim>> prove_union_program(const RecursionPrograms& programs,
                                                        const SuccinctReceipt<Unknown>& a,
                                                        const SuccinctReceipt<Unknown>& b);
// The unverified union folded into `into`: it takes the union receipt's seal, control id, suite,
// parameters and inclusion proof, and the UnionClaim's digest as its claim. `other` is consumed;
// on failure `into` keeps its value.
Status union_in_place(const RecursionPrograms& programs, SuccinctReceipt<Unknown>& into,
                      SuccinctReceipt<Unknown> other);
Result<SuccinctReceipt<UnionClaim>> union_receipts(const RecursionPrograms& programs, const SuccinctReceipt<Unknown>& a,
                                                   const SuccinctReceipt<Unknown>& b);
// The conditional receipt with its first assumption resolved by `assumption`.
Result<SuccinctReceipt<ReceiptClaim>> resolve(const RecursionPrograms& programs,
                                              const SuccinctReceipt<ReceiptClaim>& conditional,
                                              const SuccinctReceipt<Unknown>& assumption);
// The same claim re-proved by identity under "poseidon_254"; not verified here.
Result<SuccinctReceipt<ReceiptClaim>> prove_identity_poseidon_254(const RecursionPrograms& programs,
                                                                  const SuccinctReceipt<ReceiptClaim>& receipt);

}  // namespace ornix
