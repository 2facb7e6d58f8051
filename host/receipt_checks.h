// What the command line checks of every receipt it accepts.
#pragma once

#include "zkvm/receipt/receipt.h"

namespace ornix {

// Whether the receipt or any receipt nested in it is a fake receipt of dev mode.
bool contains_fake_receipt(const Receipt& receipt);

// The warning on standard error that a fake receipt was accepted: it proves nothing.
void warn_fake_receipt_accepted();

}  // namespace ornix
