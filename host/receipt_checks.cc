/*
 * Finds dev-mode fake receipts anywhere inside a receipt, and prints the warning given when one is
 * accepted.
 */
#include "host/receipt_checks.h"

#include "host/report.h"

namespace ornix {

namespace {

template <typename C>
bool is_fake(const InnerReceipt<C>& inner) {
  if (std::holds_alternative<FakeReceipt<C>>(inner.kind)) return true;
  // A composite receipt is searched through its assumption receipts recursively, so a fake nested
  // at any depth counts.
  if (const auto* composite = std::get_if<CompositeReceipt>(&inner.kind))
    for (const auto& assumption : composite->assumption_receipts)
      if (is_fake(assumption)) return true;
  return false;
}

}  // namespace

bool contains_fake_receipt(const Receipt& receipt) { return is_fake(receipt.inner); }

void warn_fake_receipt_accepted() {
  error_line(
      "WARNING: dev mode accepted a fake receipt. It proves nothing; only receipts verified without "
      "ORNIX_DEV_MODE are valid.");
}

}  // namespace ornix
