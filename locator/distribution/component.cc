/*
 * Maps each Component to the display name its version directories carry; the final empty string is
 * reached only for a value outside the enumerators.
 */
#include "locator/distribution/component.h"

namespace ornix {

std::string_view display_name(Component component) {
  switch (component) {
    case Component::CargoOrnixlab: return "cargo-ornixlab";
    case Component::Cpp: return "cpp";
    case Component::Gdb: return "gdb";
    case Component::Oxvm: return "oxvm";
    case Component::Rust: return "rust";
    case Component::OrnixGroth16: return "ornix-groth16";
  }
  return "";
}

}  // namespace ornix
