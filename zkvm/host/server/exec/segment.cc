/*
 * Serializes the segment record in two forms. The byte form uses ByteWriter and ByteReader with
 * fixed-width integers, counted lists and option tags. session_segment_encoded_size adds up the
 * same fields in the same order as the encoder, so the output can be reserved once.
 * decode_session_segment reads that order back, checks page and Merkle node indices and page
 * lengths, and turns codec failures into Errors. encode_segment_varint writes the Segment's fields
 * with base-128 varints and one-byte presence flags, and has no decoder here.
 */
#include "zkvm/host/server/exec/segment.h"

#include <string>

#include "zkvm/codec/byte_codec.h"
#include "zkvm/codec/receipt_bytes.h"

namespace ornix {
namespace {

constexpr size_t kDigestBytes = 32;

size_t output_size(const Output& o) {
  // A journal held as a value adds 8 plus its length, otherwise one digest. A 10-byte journal
  // gives 4 + 8 + 10 = 22 before the assumptions.
  size_t n = 4 + (o.journal.is_value() ? 8 + o.journal.value_if()->size() : kDigestBytes);
  n += 4;
  if (const Assumptions* a = o.assumptions.value_if()) {
    n += 8;
    // Each assumption entry costs 68 bytes when held as a value and 36 otherwise.
    for (const auto& e : a->entries) n += e.is_value() ? 4 + 2 * kDigestBytes : 4 + kDigestBytes;
  } else {
    n += kDigestBytes;
  }
  return n;
}

Error codec_error(const ByteCodecError& e) { return e.to_error(); }

}  // namespace

size_t session_segment_encoded_size(const SessionSegment& s) {
  const Segment& g = s.segment;
  const SegmentClaim& c = g.claim;
  size_t n = 4;
  // Each page costs 1036 bytes, so three pages add 8 + 3108.
  n += 8 + g.partial_image.pages().size() * (4 + 8 + 1024);
  n += 8 + g.partial_image.digests().size() * (4 + kDigestBytes);
  n += 8 + g.partial_image.dirty().size() * 4;
  // Three claim digests follow, then each optional field costs one tag byte plus its payload when
  // present.
  n += 3 * kDigestBytes;
  n += 1 + (c.output_digest ? kDigestBytes : 0);
  n += 1 + (c.terminate_state ? 8 : 0);
  n += 1 + (c.optional_word ? 4 : 0);
  n += 8;
  for (const auto& r : g.read_record) n += 8 + r.size();
  n += 8 + 4 * g.write_record.size();
  // Four u32 cycle fields and the u64 index.
  n += 16 + 8;
  n += 1 + (g.work_nonce ? 40 : 0);
  // Each field written in encode_session_segment must be counted here the same way. Otherwise the
  // reserve is only a hint and the vector grows.
  n += 1 + (s.output ? output_size(*s.output) : 0);
  return n;
}

std::vector<uint8_t> encode_session_segment(const SessionSegment& s) {
  std::vector<uint8_t> out;
  out.reserve(session_segment_encoded_size(s));
  ByteWriter w(out);
  const Segment& g = s.segment;
  const SegmentClaim& c = g.claim;
  // The session index is written first as a u32; the segment's own index comes later as a u64.
  w.u32(s.index);
  w.count(g.partial_image.pages().size());
  for (const auto& [p, page] : g.partial_image.pages()) {
    w.u32(p);
    w.bytes(page->bytes);
  }
  w.count(g.partial_image.digests().size());
  for (const auto& [n, d] : g.partial_image.digests()) {
    w.u32(n);
    w.digest(d);
  }
  w.count(g.partial_image.dirty().size());
  for (uint32_t n : g.partial_image.dirty()) w.u32(n);
  w.digest(c.pre_digest);
  w.digest(c.post_digest);
  w.digest(c.input_digest);
  w.option_tag(c.output_digest.has_value());
  if (c.output_digest) w.digest(*c.output_digest);
  w.option_tag(c.terminate_state.has_value());
  // The four halves are written in the same order the decoder reads them back.
  if (const auto& t = c.terminate_state) {
    w.u16(t->a0_hi);
    w.u16(t->a0_lo);
    w.u16(t->a1_hi);
    w.u16(t->a1_lo);
  }
  w.option_tag(c.optional_word.has_value());
  if (c.optional_word) w.u32(*c.optional_word);
  w.count(g.read_record.size());
  for (const auto& r : g.read_record) w.bytes(r);
  w.words(g.write_record);
  w.u32(g.user_cycles);
  w.u32(g.paging_cycles);
  w.u32(g.segment_threshold);
  w.u32(g.po2);
  w.u64(g.index);
  w.optional_nonce(g.work_nonce);
  w.option_tag(s.output.has_value());
  if (s.output) serialize_output(w, *s.output);
  return out;
}

Result<SessionSegment> decode_session_segment(std::span<const uint8_t> bytes) {
// Evaluates the read, returns its codec error as an Error on failure, and otherwise moves the
// value into decl. The temporary is named from __LINE__, so each use must be on its own line.
#define SEG_READ(decl, expr)                                 \
  auto ORNIX_CONCAT_(seg_r_, __LINE__) = (expr);             \
  if (!ORNIX_CONCAT_(seg_r_, __LINE__).ok())                 \
    return codec_error(ORNIX_CONCAT_(seg_r_, __LINE__).error()); \
  decl = std::move(ORNIX_CONCAT_(seg_r_, __LINE__)).value()

  ByteReader r(bytes);
  SessionSegment s;
  Segment& g = s.segment;
  SegmentClaim& c = g.claim;
  SEG_READ(s.index, r.u32());

  std::map<uint32_t, PageRef> pages;
  SEG_READ(uint64_t page_count, r.count());
  for (uint64_t i = 0; i < page_count; ++i) {
    SEG_READ(uint32_t p, r.u32());
    // A page index must be below kPageCount, and the page data must be exactly kPageBytes long.
    if (p >= kPageCount) return Error("serialized page index " + std::to_string(p) + " is out of range");
    SEG_READ(std::vector<uint8_t> data, r.bytes());
    if (data.size() != kPageBytes)
      return Error("serialized page has wrong length " + std::to_string(data.size()) + " != " +
                   std::to_string(kPageBytes));
    PageRef page = PageRef::zeroed();
    std::copy(data.begin(), data.end(), page.make_mut().bytes.begin());
    // For a repeated page index, the last copy wins.
    pages.insert_or_assign(p, std::move(page));
  }
  auto check_node = [](uint32_t n) -> Status {
    // Node 0 and any index at or above kMerkleNodeEnd are rejected, for both digests and dirty
    // nodes.
    if (n == 0 || n >= kMerkleNodeEnd)
      return Error("serialized Merkle node index " + std::to_string(n) + " is out of range");
    return {};
  };
  std::map<uint32_t, Digest> digests;
  SEG_READ(uint64_t digest_count, r.count());
  for (uint64_t i = 0; i < digest_count; ++i) {
    SEG_READ(uint32_t n, r.u32());
    ORNIX_TRY(check_node(n));
    SEG_READ(Digest d, r.digest());
    digests.insert_or_assign(n, d);
  }
  std::set<uint32_t> dirty;
  SEG_READ(uint64_t dirty_count, r.count());
  for (uint64_t i = 0; i < dirty_count; ++i) {
    SEG_READ(uint32_t n, r.u32());
    ORNIX_TRY(check_node(n));
    // Repeated dirty indices collapse into one entry in the set.
    dirty.insert(n);
  }
  // The image is assembled only after all three parts have been read and checked.
  g.partial_image = MemoryImage::from_parts(std::move(pages), std::move(digests), std::move(dirty));

  SEG_READ(c.pre_digest, r.digest());
  SEG_READ(c.post_digest, r.digest());
  SEG_READ(c.input_digest, r.digest());
  SEG_READ(bool has_output_digest, r.option_tag());
  if (has_output_digest) {
    SEG_READ(Digest d, r.digest());
    c.output_digest = d;
  }
  SEG_READ(bool has_terminate, r.option_tag());
  if (has_terminate) {
    TerminateState t;
    SEG_READ(t.a0_hi, r.u16());
    SEG_READ(t.a0_lo, r.u16());
    SEG_READ(t.a1_hi, r.u16());
    SEG_READ(t.a1_lo, r.u16());
    c.terminate_state = t;
  }
  SEG_READ(bool has_word, r.option_tag());
  if (has_word) {
    SEG_READ(uint32_t word, r.u32());
    c.optional_word = word;
  }
  SEG_READ(uint64_t reads, r.count());
  // The reservation is capped at 65536 entries, so a large count in the bytes allocates no more
  // than that before its entries actually decode.
  g.read_record.reserve(static_cast<size_t>(std::min<uint64_t>(reads, 1 << 16)));
  for (uint64_t i = 0; i < reads; ++i) {
    SEG_READ(std::vector<uint8_t> entry, r.bytes());
    g.read_record.push_back(std::move(entry));
  }
  SEG_READ(g.write_record, r.words());
  SEG_READ(g.user_cycles, r.u32());
  SEG_READ(g.paging_cycles, r.u32());
  SEG_READ(g.segment_threshold, r.u32());
  SEG_READ(g.po2, r.u32());
  SEG_READ(g.index, r.u64());
  SEG_READ(g.work_nonce, r.optional_nonce());
  // Any bytes left after the output are not read.
  SEG_READ(s.output, deserialize_option_output(r));
  return s;
#undef SEG_READ
}

namespace {

class VarintWriter {
 public:
  explicit VarintWriter(std::vector<uint8_t>& out) : out_(out) {}
  void uint(uint64_t v) {
    // Seven bits go out per byte, low bits first, with the top bit set on every byte but the last.
    // For example, 300 becomes AC 02.
    while (v >= 0x80) {
      out_.push_back(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    out_.push_back(static_cast<uint8_t>(v));
  }
  void raw(uint8_t b) { out_.push_back(b); }
  void bytes(std::span<const uint8_t> b) {
    uint(b.size());
    out_.insert(out_.end(), b.begin(), b.end());
  }
  void digest(const Digest& d) {
    // Each digest word is a separate varint, so small words take fewer bytes.
    for (uint32_t w : d.words) uint(w);
  }

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace

std::vector<uint8_t> encode_segment_varint(const Segment& g) {
  std::vector<uint8_t> out;
  VarintWriter w(out);
  const SegmentClaim& c = g.claim;
  w.uint(g.partial_image.pages().size());
  for (const auto& [p, page] : g.partial_image.pages()) {
    w.uint(p);
    w.bytes(page->bytes);
  }
  w.uint(g.partial_image.digests().size());
  for (const auto& [n, d] : g.partial_image.digests()) {
    w.uint(n);
    w.digest(d);
  }
  w.uint(g.partial_image.dirty().size());
  for (uint32_t n : g.partial_image.dirty()) w.uint(n);
  w.digest(c.pre_digest);
  w.digest(c.post_digest);
  w.digest(c.input_digest);
  // Presence flags are raw 0 or 1 bytes, not varints.
  w.raw(c.output_digest ? 1 : 0);
  if (c.output_digest) w.digest(*c.output_digest);
  w.raw(c.terminate_state ? 1 : 0);
  if (const auto& t = c.terminate_state) {
    w.uint(t->a0_hi);
    w.uint(t->a0_lo);
    w.uint(t->a1_hi);
    w.uint(t->a1_lo);
  }
  w.raw(c.optional_word ? 1 : 0);
  if (c.optional_word) w.uint(*c.optional_word);
  w.uint(g.read_record.size());
  for (const auto& r : g.read_record) w.bytes(r);
  w.uint(g.write_record.size());
  for (uint32_t x : g.write_record) w.uint(x);
  w.uint(g.user_cycles);
  w.uint(g.paging_cycles);
  w.uint(g.segment_threshold);
  w.uint(g.po2);
  w.uint(g.index);
  w.raw(g.work_nonce ? 1 : 0);
  if (const auto& n = g.work_nonce) {
    // The constant 20 goes first, then the log words from last to first, each as four big-endian
    // bytes, then job and segment as varints.
    w.uint(20);
    for (size_t i = n->log.size(); i-- > 0;)
      for (int shift = 24; shift >= 0; shift -= 8) w.raw(static_cast<uint8_t>(n->log[i] >> shift));
    w.uint(n->job);
    w.uint(n->segment);
  }
  return out;
}

}  // namespace ornix
