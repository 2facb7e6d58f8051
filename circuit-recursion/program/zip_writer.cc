/*
 * Builds a zip archive in memory in one pass. Each entry's local header and body go straight to
 * the output, while its central-directory record, which points back at that header's offset,
 * collects in a second buffer. After the last entry the directory is appended and closed by the
 * end record. Bodies are raw deflate or the data as given, and the CRC-32 is always taken over the
 * uncompressed data. Every field is written little-endian and cast to 32 or 16 bits, with no zip64
 * records.
 */
#include "circuit-recursion/program/zip_writer.h"

#include <zlib.h>

#include <string>

#include "common/fatal.h"

namespace ornix::recursion {
namespace {

// Appends the low 16 bits of v, low byte first; any higher bits are dropped.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
// A 32-bit little-endian field, written as its low half and then its high half.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// zlib's default level: the archive of the built-in programs is 2% larger than at level 9,
// and it is written in a sixth of the time (level 9 took most of a generator run).
std::vector<uint8_t> deflate_raw(const std::vector<uint8_t>& in) {
  z_stream z{};
  // Negative window bits make zlib emit raw deflate, with no zlib header or Adler trailer; that is
  // the stream zip method 8 expects.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    fatal("zip writer: deflateInit2 failed");
  // deflateBound is the worst case for this input, so the single Z_FINISH call below has room to
  // end the stream; if it does not end, the run stops with a fatal error.
  std::vector<uint8_t> out(deflateBound(&z, in.size()));
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  deflateEnd(&z);
  if (status != Z_STREAM_END) fatal("zip writer: deflate did not finish an entry of " + std::to_string(in.size()) + " bytes");
  // Shrinks the buffer from the bound to the bytes actually written.
  out.resize(z.total_out);
  return out;
}

}  // namespace

std::vector<uint8_t> make_zip(const std::vector<ZipWriterEntry>& entries) {
  std::vector<uint8_t> out, dir;
  for (const ZipWriterEntry& e : entries) {
    const std::vector<uint8_t> body = e.deflate ? deflate_raw(e.data) : e.data;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, e.data.data(), static_cast<uInt>(e.data.size())));
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint16_t method = e.deflate ? 8 : 0;
    put32(out, 0x04034b50);
    // Version needed 20, general flags 0, the method, then a zero modification time and date.
    for (uint32_t v : {20u, 0u, uint32_t(method), 0u, 0u}) put16(out, v);
    for (uint32_t v : {crc, uint32_t(body.size()), uint32_t(e.data.size())}) put32(out, v);
    put16(out, static_cast<uint32_t>(e.name.size()));
    put16(out, 0);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(dir, 0x02014b50);
    // Version made by and version needed (both 20), flags, method, then a zero time and date.
    for (uint32_t v : {20u, 20u, 0u, uint32_t(method), 0u, 0u}) put16(dir, v);
    for (uint32_t v : {crc, uint32_t(body.size()), uint32_t(e.data.size())}) put32(dir, v);
    // Name length, then zero extra length, comment length, start disk and internal attributes; the
    // external attributes follow as a zero word.
    for (uint32_t v : {uint32_t(e.name.size()), 0u, 0u, 0u, 0u}) put16(dir, v);
    put32(dir, 0);
    put32(dir, offset);
    dir.insert(dir.end(), e.name.begin(), e.name.end());
  }
  const uint32_t dir_at = static_cast<uint32_t>(out.size());
  out.insert(out.end(), dir.begin(), dir.end());
  put32(out, 0x06054b50);
  // Both disk numbers are zero, and the entry count is written twice: once for this disk, once in
  // total.
  for (uint32_t v : {0u, 0u, uint32_t(entries.size()), uint32_t(entries.size())}) put16(out, v);
  put32(out, static_cast<uint32_t>(dir.size()));
  put32(out, dir_at);
  // A zero comment length makes the end record the final 22 bytes of the archive.
  put16(out, 0);
  return out;
}

}  // namespace ornix::recursion
