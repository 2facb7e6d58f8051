/*
 * Exposes the recursion program archive linked into the binary between two external byte symbols,
 * together with the committed control ids for each of the three hash suites.
 */
#include "circuit-recursion/archive/builtin_control_ids.h"
#include "circuit-recursion/program/zkr_loader.h"

extern "C" const uint8_t ornix_recursion_archive_begin[];
extern "C" const uint8_t ornix_recursion_archive_end[];

namespace ornix::recursion {

const ZkrArchive& builtin_zkr_archive() {
  // Built once on first call; the span covers the bytes from the begin symbol up to the end
  // symbol.
  static const ZkrArchive archive{
      std::span<const uint8_t>(ornix_recursion_archive_begin,
                               static_cast<size_t>(ornix_recursion_archive_end - ornix_recursion_archive_begin)),
      kBuiltinSha256ControlIds, kBuiltinPoseidon2ControlIds, kBuiltinPoseidon254ControlIds};
  return archive;
}

}  // namespace ornix::recursion
