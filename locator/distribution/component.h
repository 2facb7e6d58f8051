// The toolchain components whose versions the locator finds, with the display
// names their version directories carry.
#pragma once

#include <array>
#include <string_view>

namespace ornix {

enum class Component {
  CargoOrnixlab,  // "cargo-ornixlab"; its version directory holds the server executable "oxvm"
  Cpp,            // "cpp"; versions are C++ version tags
  Gdb,            // "gdb"
  Oxvm,           // "oxvm"
  Rust,           // "rust"
  OrnixGroth16,   // "ornix-groth16"
};

inline constexpr std::array<Component, 6> kAllComponents = {
    Component::CargoOrnixlab, Component::Cpp,  Component::Gdb,
    Component::Oxvm,          Component::Rust, Component::OrnixGroth16,
};

std::string_view display_name(Component component);

}  // namespace ornix
