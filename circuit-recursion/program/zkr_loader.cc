/*
 * Loads one recursion program and its control id. The hash suite picks a control-id table, and the
 * entry is found by exact name and checked readable. Its size must be a whole number of 32-bit
 * words, which are decoded little-endian into the program. An unknown suite fails before the
 * archive is opened, but a name missing from the table fails only after the program has been read.
 */
#include "circuit-recursion/program/zkr_loader.h"

#include <vector>

#include "circuit-recursion/program/zip_reader.h"

namespace ornix::recursion {

Result<std::pair<RecursionProgram, Digest>> load_zkr_program(const ZkrArchive& archive, std::string_view name,
                                                             std::string_view hashfn) {
  std::span<const ControlIdEntry> table;
  if (hashfn == "sha-256") {
    table = archive.sha256_ids;
  } else if (hashfn == "poseidon2") {
    table = archive.poseidon2_ids;
  } else if (hashfn == "poseidon_254") {
    table = archive.poseidon254_ids;
  } else {
    return Error("no control id found for " + std::string(name) + " with " + std::string(hashfn));
  }
  ORNIX_ASSIGN_OR_RETURN(ZipReader zip, ZipReader::open(archive.zip));
  auto entry = zip.find(name);
  if (!entry.ok()) return std::move(entry).error().with_context("Failed to read " + std::string(name));
  // locate runs before the size check, so an encrypted entry, an unsupported method or a local
  // header that disagrees is reported under the entry's name.
  if (auto data = zip.locate(**entry); !data.ok())
    return std::move(data).error().with_context("Failed to read " + std::string(name));
  if ((*entry)->uncompressed_size % 4 != 0) return Error(".zkr is incorrect size");
  ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> bytes, zip.read(**entry));
  // For example, the bytes 01 02 03 04 become the word 0x04030201.
  std::vector<uint32_t> words(bytes.size() / 4);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
               uint32_t(bytes[4 * i + 3]) << 24;
  RecursionProgram program = RecursionProgram::from_encoded(words);
  for (const ControlIdEntry& e : table)
    if (e.name == name) return std::pair{std::move(program), e.control_id};
  return Error("failed to find " + std::string(name) + " in the list of control IDs");
}

}  // namespace ornix::recursion

