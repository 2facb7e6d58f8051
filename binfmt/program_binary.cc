/*
 * Parses the container into its header and two ELF views, then builds the initial memory image and
 * its id from them. decode checks every length field against the bytes remaining before it reads,
 * so truncated input returns an error instead of reading out of range. to_image loads both ELFs
 * and merges their words. build_image then copies the file-backed bytes into pages, drops pages
 * that are all zero, and computes the digests. compute_image_id builds that image and hashes a
 * SystemState with pc 0 over its root.
 */
#include "binfmt/program_binary.h"

#include <utility>
#include <vector>

#include "binfmt/elf_loader.h"
#include "binfmt/system_state.h"

namespace ornix {
namespace {

constexpr uint8_t kMagic[4] = {'O', 'X', 'B', 'F'};

Error malformed() { return Error("Malformed ProgramBinary"); }
Error short_input() { return Error("unexpected end of file").with_context("Malformed ProgramBinary"); }

uint32_t read_u32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Builds the image page by page from the merged words. Only the file-backed parts of runs can
// hold non-zero bytes; zero runs and pages that end up all zero are never stored, since the
// empty image already stands for zero memory.
MemoryImage build_image(const WordMap& words) {
  std::vector<std::pair<uint32_t, PageRef>> pages;
  // kPageCount is one past the last page index, so no address matches it and the first byte copied
  // always starts a new page.
  uint32_t current = kPageCount;  // no page yet
  PageRef page;
  // The page is stored only if something non-zero was written to it. The handle is then emptied
  // either way.
  auto flush = [&] {
    if (page && !page->is_zero()) pages.emplace_back(current, std::move(page));
    page = PageRef();
  };
  for (const auto& [start, run] : words.runs()) {
    uint64_t addr = start;
    const uint8_t* src = run.src;
    uint64_t left = run.src_len;
    while (left > 0) {
      // addr is kept in 64 bits, so adding n at the very top of the address space does not wrap.
      const uint32_t p = static_cast<uint32_t>(addr / kPageBytes);
      // A page change flushes the previous page and starts a zeroed one. Bytes that fall on the
      // same page as the previous ones are added to the page already open.
      if (p != current) {
        flush();
        current = p;
        page = PageRef::zeroed();
      }
      const uint64_t off = addr % kPageBytes;
      // The copy stops at the page end. For example, addr 0x10FF0 is offset 1008 in page 0x43, so
      // with 100 bytes left it copies 16 here, and the other 84 go to page 0x44 starting at offset
      // 0.
      const uint64_t n = std::min<uint64_t>(left, kPageBytes - off);
      // The handle from zeroed is its page's only holder, so make_mut writes in place.
      Page& dst = page.make_mut();
      std::copy(src, src + n, dst.bytes.begin() + static_cast<ptrdiff_t>(off));
      addr += n;
      src += n;
      left -= n;
    }
  }
  // The last page still open is stored only by this final flush.
  flush();
  MemoryImage image;
  image.set_pages(std::move(pages));
  image.update_digests();
  return image;
}

}  // namespace

Result<ProgramBinary> ProgramBinary::decode(std::span<const uint8_t> bytes) {
  const uint64_t size = bytes.size();
  // Each size check comes before the read it guards. Too few bytes is an error about a short
  // input, and a wrong magic number is reported as malformed.
  if (size < 4) return short_input();
  if (!std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin())) return malformed();
  if (size < 8) return short_input();
  if (read_u32(bytes, 4) != kProgramBinaryVersion) return Error("ProgramBinary binary format version mismatch");
  if (size < 12) return short_input();
  const uint64_t header_len = read_u32(bytes, 8);
  // size is at least 12 here, so the subtraction cannot underflow.
  if (size - 12 < header_len) return short_input();

  ProgramBinary pb;
  ORNIX_ASSIGN_OR_RETURN(pb.header, ProgramBinaryHeader::decode(bytes.subspan(12, header_len)));

  const uint64_t at = 12 + header_len;
  if (size - at < 4) return short_input();
  const uint64_t user_len = read_u32(bytes, at);
  // at + 4 is at most size, because of the check just above.
  if (size - at - 4 < user_len) return short_input();
  const uint64_t kernel_at = at + 4 + user_len;
  // An empty user ELF, or no bytes left over for the kernel ELF, is reported as malformed rather
  // than short.
  if (user_len == 0 || kernel_at == size) return malformed();
  pb.user_elf = bytes.subspan(at + 4, user_len);
  pb.kernel_elf = bytes.subspan(kernel_at);
  return pb;
}

Result<MemoryImage> ProgramBinary::to_image() const {
  auto user = ElfImage::load(user_elf, kUserAddressLimit);
  if (!user.ok()) return std::move(user).error().with_context("Loading user ELF");
  auto kernel = ElfImage::load(kernel_elf, kKernelAddressLimit);
  if (!kernel.ok()) return std::move(kernel).error().with_context("Loading kernel ELF");

  // The user entry is written into the user's words before the merge, so it belongs to the side
  // that wins the overlay.
  user->words.set_word(USER_START_ADDR, user->entry);
  WordMap merged = std::move(kernel->words);
  merged.overlay(std::move(user->words));
  // These two words are set after the overlay, so they replace any ELF bytes at those addresses.
  merged.set_word(SUSPEND_PC_ADDR, kernel->entry);
  merged.set_word(SUSPEND_MODE_ADDR, MACHINE_MODE);
  return build_image(merged);
}

Result<Digest> ProgramBinary::compute_image_id() const {
  ORNIX_ASSIGN_OR_RETURN(MemoryImage image, to_image());
  return SystemState{0, image.image_id()}.digest();
}

}  // namespace ornix
