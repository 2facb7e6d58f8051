// Helpers over the DWARF reader shared by the inline frame build and the line context.
#pragma once

#include <elfutils/libdw.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/error.h"

namespace ornix::profiler {

// The reader's last error as an error value.
Error dwarf_error(const char* what);

// A string attribute of the entry itself (no following of origins), raw bytes.
std::optional<std::string> own_string_attribute(Dwarf_Die* die, unsigned int name);

// An unsigned constant attribute (data1 to data8, udata) of the entry itself.
std::optional<uint64_t> own_constant_attribute(Dwarf_Die* die, unsigned int name);

// Whether `form` is one of the unsigned constant forms.
bool is_constant_form(unsigned int form);
// Whether `form` is an address or address-index form.
bool is_address_form(unsigned int form);

}  // namespace ornix::profiler
