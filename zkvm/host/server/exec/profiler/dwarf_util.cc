/*
 * Thin wrappers over libdw that read a DWARF entry's own attributes without following abstract
 * origins or specifications, sort attribute forms into constant and address kinds, and turn
 * libdw's most recent error into an Error.
 */
#include "zkvm/host/server/exec/profiler/dwarf_util.h"

#include <dwarf.h>

namespace ornix::profiler {

Error dwarf_error(const char* what) { return Error(std::string(what) + ": " + dwarf_errmsg(-1)); }

std::optional<std::string> own_string_attribute(Dwarf_Die* die, unsigned int name) {
  Dwarf_Attribute attr;
  // A missing attribute and an attribute whose form is not a string both give nullopt rather than
  // an error.
  if (!dwarf_attr(die, name, &attr)) return std::nullopt;
  const char* s = dwarf_formstring(&attr);
  if (!s) return std::nullopt;
  return std::string(s);
}

bool is_constant_form(unsigned int form) {
  return form == DW_FORM_data1 || form == DW_FORM_data2 || form == DW_FORM_data4 ||
         form == DW_FORM_data8 || form == DW_FORM_udata;
}

bool is_address_form(unsigned int form) {
  return form == DW_FORM_addr || form == DW_FORM_addrx || form == DW_FORM_addrx1 ||
         form == DW_FORM_addrx2 || form == DW_FORM_addrx3 || form == DW_FORM_addrx4 ||
         form == DW_FORM_GNU_addr_index;
}

std::optional<uint64_t> own_constant_attribute(Dwarf_Die* die, unsigned int name) {
  Dwarf_Attribute attr;
  // The form check comes first, so only the listed unsigned constant forms reach dwarf_formudata;
  // any other form gives nullopt.
  if (!dwarf_attr(die, name, &attr) || !is_constant_form(dwarf_whatform(&attr))) return std::nullopt;
  Dwarf_Word v = 0;
  if (dwarf_formudata(&attr, &v) != 0) return std::nullopt;
  return uint64_t(v);
}

}  // namespace ornix::profiler
