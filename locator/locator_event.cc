#include "locator/locator_event.h"

namespace ornix {

void discard_locator_event(LocatorEvent) {}

void raise_locator_event(const LocatorEventHandler& handler, LocatorEvent event) {
  if (handler) handler(std::move(event));
}

}  // namespace ornix
