// Notices of the toolchain locator and the handler that receives them.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace ornix {

enum class LocatorEventKind { Info, Warning };

struct LocatorEvent {
  LocatorEventKind kind;
  std::string text;  // complete as raised; a warning carries its "! Warning: " mark

  static LocatorEvent info(std::string text) { return {LocatorEventKind::Info, std::move(text)}; }
  static LocatorEvent warning(std::string text) { return {LocatorEventKind::Warning, std::move(text)}; }

  bool operator==(const LocatorEvent&) const = default;
};

// Receives notices by value. An empty handler means "no handler": notices
// raised through it are released unseen.
using LocatorEventHandler = std::function<void(LocatorEvent)>;

// The handler the locator environment installs: it drops every notice, so the
// locator writes nothing to either output stream.
void discard_locator_event(LocatorEvent event);

// Hands the notice to the handler when there is one; the raising operation
// goes on either way.
void raise_locator_event(const LocatorEventHandler& handler, LocatorEvent event);

}  // namespace ornix
