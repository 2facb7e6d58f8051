/*
 * Wraps libelf over a private copy of a guest ELF to read its PT_LOAD program headers, its static
 * function symbols and its debugging sections. ElfImage::open copies the bytes, checks that they
 * are an ELF, and caches the byte order, class and machine from the header; the other methods read
 * through that same libelf handle. section_contents finds a section by its standard name or its
 * legacy ".zdebug_" name and undoes SHF_COMPRESSED compression (zlib or zstd) or the ".zdebug_"
 * header. Both inflaters stop at the size the header announces.
 */
#include "zkvm/host/server/exec/profiler/elf_image.h"

#include <gelf.h>
#include <libelf.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "common/utf8.h"
#include "zkvm/host/server/exec/profiler/text.h"

namespace ornix::profiler {

namespace {

// elf_errmsg(-1) gives the text of libelf's most recent error.
Error elf_error(std::string_view what) {
  return Error(std::string(what) + ": " + elf_errmsg(-1));
}

// elf_version must run before any other libelf call; call_once makes that happen once per process,
// even when images are opened concurrently.
void init_libelf() {
  static std::once_flag once;
  std::call_once(once, [] { elf_version(EV_CURRENT); });
}

// Reads an n-byte unsigned integer; when little is false, p[0] is the most significant byte. E.g.
// bytes 01 02 give 0x0201 when little is true and 0x0102 when it is false.
uint64_t read_uint(const uint8_t* p, size_t n, bool little) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= uint64_t(p[little ? i : n - 1 - i]) << (8 * i);
  return v;
}

// Output grows with what the stream really holds, never beyond the size that the header
// announces (one byte past it shows trailing data), so a forged size cannot force a large
// allocation.
size_t next_chunk(uint64_t expected, size_t have) {
  // E.g. with expected 3,000,000 the first step is 1,048,576; at have 2,097,152 the step is
  // 902,848; from have 3,000,000 on it is 1.
  return have >= expected ? 1 : size_t(std::min<uint64_t>(expected - have, 1 << 20));
}

bool inflate_zlib(std::span<const uint8_t> in, uint64_t expected, std::vector<uint8_t>& out) {
  // avail_in is a uInt, so an input larger than that type can hold cannot be passed in one go and
  // is refused.
  if (in.size() > UINT32_MAX) return false;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = uInt(in.size());
  int rc = Z_OK;
  // The loop ends on stream end, on any error (including Z_BUF_ERROR when the input runs out
  // early), or once out holds more than expected bytes.
  while (rc == Z_OK && out.size() <= expected) {
    const size_t old = out.size();
    const size_t grow = next_chunk(expected, old);
    out.resize(old + grow);
    z.next_out = out.data() + old;
    z.avail_out = uInt(grow);
    rc = inflate(&z, Z_NO_FLUSH);
    // Trims the unused tail, so out.size() counts only the bytes inflate actually wrote.
    out.resize(old + grow - z.avail_out);
  }
  inflateEnd(&z);
  // Success needs both a complete stream and exactly the announced size; a short or a long result
  // is rejected.
  return rc == Z_STREAM_END && out.size() == expected;
}

bool inflate_zstd(std::span<const uint8_t> in, uint64_t expected, std::vector<uint8_t>& out) {
  ZSTD_DCtx* ctx = ZSTD_createDCtx();
  if (!ctx) return false;
  ZSTD_inBuffer input{in.data(), in.size(), 0};
  bool ok = false;
  while (out.size() <= expected) {
    const size_t old = out.size();
    const size_t grow = next_chunk(expected, old);
    out.resize(old + grow);
    ZSTD_outBuffer output{out.data() + old, grow, 0};
    const size_t rc = ZSTD_decompressStream(ctx, &output, &input);
    out.resize(old + output.pos);
    if (ZSTD_isError(rc)) break;
    // A return of 0 means a frame ended and was fully flushed; the input must also be used up, so
    // concatenated frames go on decoding.
    if (rc == 0 && input.pos == input.size) {  // the last frame is complete
      ok = out.size() == expected;
      break;
    }
    // No output and no input left while a frame is unfinished means the data stops early; without
    // this check the loop would repeat forever.
    if (output.pos == 0 && input.pos == input.size) break;  // truncated
  }
  ZSTD_freeDCtx(ctx);
  return ok;
}

// The ch_type values of the ELF compression header that this code can decompress.
constexpr uint32_t kCompressZlib = 1;
constexpr uint32_t kCompressZstd = 2;

}  // namespace

Result<std::unique_ptr<ElfImage>> ElfImage::open(std::span<const uint8_t> bytes) {
  init_libelf();
  std::unique_ptr<ElfImage> img(new ElfImage());
  // libelf reads bytes_ in place, so this copy must outlive elf_; the destructor body ends elf_
  // before bytes_ is destroyed.
  img->bytes_.assign(bytes.begin(), bytes.end());
  img->elf_ = elf_memory(img->bytes_.data(), img->bytes_.size());
  // On any early return the unique_ptr frees the partly built image, and its destructor ends elf_
  // when it is set.
  if (!img->elf_) return elf_error("cannot read ELF");
  if (elf_kind(img->elf_) != ELF_K_ELF) return Error("not an ELF file");
  GElf_Ehdr ehdr;
  if (!gelf_getehdr(img->elf_, &ehdr)) return elf_error("cannot read ELF header");
  // These cached fields drive the parsing of the compression header in section_contents.
  img->little_endian_ = ehdr.e_ident[EI_DATA] == ELFDATA2LSB;
  img->is_64_ = ehdr.e_ident[EI_CLASS] == ELFCLASS64;
  img->machine_ = ehdr.e_machine;
  return img;
}

ElfImage::~ElfImage() {
  if (elf_) elf_end(elf_);
}

Result<std::vector<LoadSegment>> ElfImage::load_segments() const {
  size_t count = 0;
  if (elf_getphdrnum(elf_, &count) != 0) return elf_error("cannot read program headers");
  std::vector<LoadSegment> out;
  for (size_t i = 0; i < count; ++i) {
    GElf_Phdr ph;
    if (!gelf_getphdr(elf_, int(i), &ph)) return elf_error("cannot read program header");
    if (ph.p_type == PT_LOAD) out.push_back({ph.p_vaddr, ph.p_memsz, ph.p_offset});
  }
  return out;
}

std::vector<uint8_t> ElfImage::section_contents(std::string_view name) const {
  size_t shstrndx = 0;
  if (elf_getshdrstrndx(elf_, &shstrndx) != 0) return {};
  // E.g. ".debug_line" also matches ".zdebug_line"; a name without the ".debug_" prefix gets no
  // legacy name, and the empty zname then matches nothing.
  const std::string zname = name.starts_with(".debug_") ? ".zdebug_" + std::string(name.substr(7)) : "";
  Elf_Scn* plain = nullptr;
  Elf_Scn* legacy = nullptr;
  for (Elf_Scn* scn = elf_nextscn(elf_, nullptr); scn; scn = elf_nextscn(elf_, scn)) {
    GElf_Shdr sh;
    if (!gelf_getshdr(scn, &sh)) return {};
    const char* n = elf_strptr(elf_, shstrndx, sh.sh_name);
    if (!n) continue;
    // For each name the first matching section wins, and a plain section is preferred over a
    // legacy one when both exist.
    if (!plain && name == n) plain = scn;
    if (!legacy && !zname.empty() && zname == n) legacy = scn;
  }
  Elf_Scn* scn = plain ? plain : legacy;
  if (!scn) return {};
  GElf_Shdr sh;
  // SHT_NOBITS sections take no bytes in the file, so they read as empty.
  if (!gelf_getshdr(scn, &sh) || sh.sh_type == SHT_NOBITS) return {};
  // elf_rawdata gives the bytes as stored, so decompression is done here.
  Elf_Data* data = elf_rawdata(scn, nullptr);
  if (!data || !data->d_buf) return {};
  std::span<const uint8_t> raw(static_cast<const uint8_t*>(data->d_buf), data->d_size);

  std::vector<uint8_t> out;
  if (sh.sh_flags & SHF_COMPRESSED) {
    // Elf32_Chdr: type, size, alignment (4 bytes each); Elf64_Chdr: type, reserved, size, alignment.
    const size_t head = is_64_ ? 24 : 12;
    if (raw.size() < head) return {};
    const uint32_t type = uint32_t(read_uint(raw.data(), 4, little_endian_));
    // The uncompressed size sits at offset 8 in the 64-bit header (after type and reserved) and at
    // offset 4 in the 32-bit one.
    const uint64_t size = is_64_ ? read_uint(raw.data() + 8, 8, little_endian_)
                                 : read_uint(raw.data() + 4, 4, little_endian_);
    const auto body = raw.subspan(head);
    // An unknown compression type yields an empty result, like any other failure.
    const bool ok = type == kCompressZlib   ? inflate_zlib(body, size, out)
                    : type == kCompressZstd ? inflate_zstd(body, size, out)
                                            : false;
    if (!ok) return {};
    return out;
  }
  // Reached only for a section found under its ".zdebug_" name without SHF_COMPRESSED.
  if (!plain) {
    // ".zdebug_" form: "ZLIB", the size as 8 big-endian bytes, a zlib stream.
    if (raw.size() < 12 || std::memcmp(raw.data(), "ZLIB", 4) != 0) return {};
    // The size after the magic is big-endian whatever the ELF's byte order; e.g. bytes 00 00 00 00
    // 00 01 00 00 mean 65,536.
    if (!inflate_zlib(raw.subspan(12), read_uint(raw.data() + 4, 8, false), out)) return {};
    return out;
  }
  out.assign(raw.begin(), raw.end());
  return out;
}

Result<FunctionTable> ElfImage::function_symbols() const {
  GElf_Ehdr ehdr;
  if (!gelf_getehdr(elf_, &ehdr)) return elf_error("cannot read ELF header");
  size_t sections = 0;
  if (elf_getshdrnum(elf_, &sections) != 0) return elf_error("cannot read section headers");
  // Only the first SHT_SYMTAB section is used; dynamic symbol tables are not consulted.
  Elf_Scn* symtab = nullptr;
  GElf_Shdr symsh;
  for (Elf_Scn* scn = elf_nextscn(elf_, nullptr); scn; scn = elf_nextscn(elf_, scn)) {
    GElf_Shdr sh;
    if (!gelf_getshdr(scn, &sh)) return elf_error("cannot read section header");
    if (sh.sh_type == SHT_SYMTAB) {
      symtab = scn;
      symsh = sh;
      break;
    }
  }
  FunctionTable table;
  if (!symtab) return table;

  // A symbol table's sh_link names its string table section.
  Elf_Scn* strscn = elf_getscn(elf_, symsh.sh_link);
  GElf_Shdr strsh;
  if (!strscn || !gelf_getshdr(strscn, &strsh)) return elf_error("cannot read symbol string table");
  if (strsh.sh_type != SHT_STRTAB) return Error("symbol table links no string table");
  Elf_Data* strdata = elf_rawdata(strscn, nullptr);
  if (!strdata) return elf_error("cannot read symbol string table");
  const auto* strings = static_cast<const char*>(strdata->d_buf);
  // A null buffer counts as an empty string table, so the bounds check below then rejects every
  // function name.
  const size_t strings_size = strings ? strdata->d_size : 0;

  Elf_Data* symdata = elf_getdata(symtab, nullptr);
  if (!symdata) return elf_error("cannot read symbol table");
  const size_t entsize = gelf_fsize(elf_, ELF_T_SYM, 1, EV_CURRENT);
  if (entsize == 0) return elf_error("cannot read symbol table");
  const size_t count = symdata->d_size / entsize;
  for (size_t i = 0; i < count; ++i) {
    GElf_Sym sym;
    if (!gelf_getsym(symdata, int(i), &sym)) return elf_error("cannot read symbol");
    if (GELF_ST_TYPE(sym.st_info) != STT_FUNC) continue;
    // E.g. with a 10-byte string table, offset 10 fails here, and offset 8 still needs a NUL at
    // byte 8 or 9 to pass the check below.
    if (sym.st_name >= strings_size)
      return Error("symbol name offset " + std::to_string(sym.st_name) + " outside the string table");
    const void* nul = std::memchr(strings + sym.st_name, 0, strings_size - sym.st_name);
    if (!nul) return Error("symbol name at offset " + std::to_string(sym.st_name) + " has no terminator");
    const std::string_view name(strings + sym.st_name, static_cast<const char*>(nul) - (strings + sym.st_name));
    if (!is_valid_utf8(name)) return Error("symbol name at offset " + std::to_string(sym.st_name) + " is not UTF-8");
    std::optional<std::string> demangled = demangle_symbol_full(name);
    // A later symbol at the same address overwrites an earlier one; a name that does not demangle
    // is kept as it is.
    table[sym.st_value] = demangled ? std::move(*demangled) : std::string(name);
  }
  return table;
}

}  // namespace ornix::profiler
