/*
 * Reads entries of a ZIP archive held in memory. open scans backward for the end record, refuses
 * multi-disk and zip64 archives, and walks the central directory into a list of entries. The
 * reader keeps only a span, so the archive bytes must outlive it. find looks an entry up by name,
 * and locate checks its local header against the central directory and returns the compressed
 * bytes. read then copies stored data or inflates raw deflate data, and checks the size and
 * CRC-32.
 */
#include "circuit-recursion/program/zip_reader.h"

#include <zlib.h>

#include <cstring>

namespace ornix::recursion {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
// Fixed lengths of the end, central and local records, before their variable name, extra and
// comment fields.
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr uint16_t kEncryptedFlag = 1;

// Little-endian field readers; callers bound-check p before use.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The bounds test subtracts, so at + n cannot overflow: size 100, at 90 and n 20 fail because 20 >
// 10.
bool fits(std::span<const uint8_t> bytes, uint64_t at, uint64_t n) { return at <= bytes.size() && n <= bytes.size() - at; }

}  // namespace

Result<ZipReader> ZipReader::open(std::span<const uint8_t> archive) {
  if (archive.size() < kEndSize) return Error("zip archive of " + std::to_string(archive.size()) + " bytes has no end record");
  // The end record is the last 22 bytes plus a comment of up to 65535 bytes.
  size_t end = SIZE_MAX;
  // The lowest start an end record with a maximum-length comment could have.
  const size_t lowest = archive.size() > kEndSize + 0xFFFF ? archive.size() - kEndSize - 0xFFFF : 0;
  // Scans downward from the last possible start and accepts a candidate only when its comment
  // length ends exactly at the archive's end. For example, size 30 with an 8-byte comment finds
  // the record at 0, since 0 + 22 + 8 = 30.
  for (size_t at = archive.size() - kEndSize + 1; at-- > lowest;) {
    if (le32(&archive[at]) == kEndSignature && at + kEndSize + le16(&archive[at + 20]) == archive.size()) {
      end = at;
      break;
    }
  }
  if (end == SIZE_MAX) return Error("zip archive has no end record");
  const uint8_t* e = &archive[end];
  // Both disk numbers must be zero, and the entry count on this disk must equal the total.
  if (le16(e + 4) != 0 || le16(e + 6) != 0 || le16(e + 8) != le16(e + 10))
    return Error("zip archives spanning several disks are not supported");
  const uint16_t count = le16(e + 10);
  const uint32_t dir_size = le32(e + 12), dir_offset = le32(e + 16);
  // All-ones values mark fields held in zip64 records.
  if (count == 0xFFFF || dir_size == 0xFFFFFFFF || dir_offset == 0xFFFFFFFF)
    return Error("zip64 archives are not supported");
  // The directory must lie inside the archive and end no later than the end record.
  if (!fits(archive, dir_offset, dir_size) || uint64_t(dir_offset) + dir_size > end)
    return Error("zip central directory lies outside the archive");

  ZipReader reader;
  reader.bytes_ = archive;
  size_t at = dir_offset;
  const size_t dir_end = size_t(dir_offset) + dir_size;
  for (uint16_t i = 0; i < count; ++i) {
    // Each entry's fixed part must fit before the directory's end and start with the central
    // signature.
    if (!fits(archive, at, kCentralSize) || at + kCentralSize > dir_end || le32(&archive[at]) != kCentralSignature)
      return Error("zip central directory entry " + std::to_string(i) + " is damaged");
    const uint8_t* c = &archive[at];
    ZipEntry entry;
    entry.flags = le16(c + 8);
    entry.method = le16(c + 10);
    entry.crc32 = le32(c + 16);
    entry.compressed_size = le32(c + 20);
    entry.uncompressed_size = le32(c + 24);
    const size_t name_len = le16(c + 28), extra_len = le16(c + 30), comment_len = le16(c + 32);
    entry.local_offset = le32(c + 42);
    // An entry spans its fixed part plus name, extra and comment, and the next entry starts right
    // after it.
    const size_t total = kCentralSize + name_len + extra_len + comment_len;
    if (at + total > dir_end) return Error("zip central directory entry " + std::to_string(i) + " is damaged");
    entry.name.assign(reinterpret_cast<const char*>(c + kCentralSize), name_len);
    reader.entries_.push_back(std::move(entry));
    at += total;
  }
  return reader;
}

// Returns the first entry with that exact name, so later duplicates are never found.
Result<const ZipEntry*> ZipReader::find(std::string_view name) const {
  for (const ZipEntry& e : entries_)
    if (e.name == name) return &e;
  return Error("zip archive has no entry named " + std::string(name));
}

Result<std::span<const uint8_t>> ZipReader::locate(const ZipEntry& entry) const {
  // Bit 0 of the flags marks encryption.
  if (entry.flags & kEncryptedFlag) return Error("zip entry " + entry.name + " is encrypted");
  // Only stored (0) and deflate (8) data are read.
  if (entry.method != 0 && entry.method != 8)
    return Error("zip entry " + entry.name + " uses compression method " + std::to_string(entry.method));
  if (entry.compressed_size == 0xFFFFFFFF || entry.uncompressed_size == 0xFFFFFFFF || entry.local_offset == 0xFFFFFFFF)
    return Error("zip64 entries are not supported");
  // The local header must fit at the recorded offset and carry the local signature.
  if (!fits(bytes_, entry.local_offset, kLocalSize) || le32(&bytes_[entry.local_offset]) != kLocalSignature)
    return Error("zip entry " + entry.name + " has a damaged local header");
  const uint8_t* l = &bytes_[entry.local_offset];
  const size_t name_len = le16(l + 26), extra_len = le16(l + 28);
  // The local method and name must match the central entry.
  if (le16(l + 8) != entry.method || !fits(bytes_, entry.local_offset + kLocalSize, name_len) ||
      std::string_view(reinterpret_cast<const char*>(l + kLocalSize), name_len) != entry.name)
    return Error("zip entry " + entry.name + " has a damaged local header");
  // Without a trailing data descriptor the local header repeats the CRC and both sizes.
  constexpr uint16_t kDataDescriptorFlag = 8;
  // When the data-descriptor bit is set, the local CRC and sizes may be blank, so they are
  // compared only when it is clear; the central values are used either way.
  if (!(le16(l + 6) & kDataDescriptorFlag) &&
      (le32(l + 14) != entry.crc32 || le32(l + 18) != entry.compressed_size || le32(l + 22) != entry.uncompressed_size))
    return Error("zip entry " + entry.name + " has a local header that disagrees with the central directory");
  // Data starts after the local header's own name and extra field, whose length may differ from
  // the central one.
  const uint64_t data_at = uint64_t(entry.local_offset) + kLocalSize + name_len + extra_len;
  if (!fits(bytes_, data_at, entry.compressed_size)) return Error("zip entry " + entry.name + " is truncated");
  return bytes_.subspan(data_at, entry.compressed_size);
}

Result<std::vector<uint8_t>> ZipReader::read(const ZipEntry& entry) const {
  ORNIX_ASSIGN_OR_RETURN(std::span<const uint8_t> compressed, locate(entry));
  const uint8_t* data = compressed.data();

  // The output is sized from the central directory before any data is read.
  std::vector<uint8_t> out(entry.uncompressed_size);
  if (entry.method == 0) {
    if (entry.compressed_size != entry.uncompressed_size)
      return Error("stored zip entry " + entry.name + " has differing sizes");
    if (!out.empty()) std::memcpy(out.data(), data, out.size());
  } else {
    z_stream z{};
    // Negative window bits select raw deflate without a zlib header, the form ZIP stores.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Error("zlib inflate could not start");
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = entry.compressed_size;
    // One spare byte shows data beyond the recorded size.
    uint8_t spare = 0;
    // An empty entry still passes a valid output pointer, the spare byte, with zero room.
    z.next_out = out.empty() ? &spare : out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&z, Z_FINISH);
    // When the output is exactly full but the stream has not ended, one more call with one spare
    // byte shows whether the stream ends there or would produce more than recorded.
    if (rc == Z_BUF_ERROR && z.avail_out == 0 && z.total_out == out.size()) {
      z.next_out = &spare;
      z.avail_out = 1;
      rc = inflate(&z, Z_FINISH);
    }
    const uLong produced = z.total_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
      // Output beyond the recorded size is reported as such; any other failure is bad or short
      // deflate data.
      if (produced > out.size()) return Error("zip entry " + entry.name + " inflates beyond its recorded size");
      return Error("zip entry " + entry.name + " has corrupt or truncated deflate data");
    }
    // A stream that ends early yields fewer bytes than recorded and is refused.
    if (produced != out.size())
      return Error("zip entry " + entry.name + " inflates to " + std::to_string(produced) + " bytes, not " +
                   std::to_string(out.size()));
  }
  // The CRC-32 covers the output bytes, for stored and inflated entries alike.
  const uint32_t crc = static_cast<uint32_t>(crc32(0L, out.data(), static_cast<uInt>(out.size())));
  if (crc != entry.crc32) return Error("zip entry " + entry.name + " fails its CRC-32 check");
  return out;
}

}  // namespace ornix::recursion
