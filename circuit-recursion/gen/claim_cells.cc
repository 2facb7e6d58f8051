/*
 * Builds SHA-256 digests of claim structures as recorded circuit values, each digest word one
 * extension value with its low 16 bits in lane 0 and its high 16 bits in lane 1. claim_cells
 * slices the 74 claim words into input, pre and post pc and root, exit codes and output.
 * system_state_digest and receipt_claim_digest pass those parts to tagged_struct, which lays out a
 * padded SHA-256 message and records one builder sha256 call. digest_from_halves and halves_of
 * convert between 16 half-words and 8 packed words, and word_halves and canonical_halves pack a
 * single element the same way.
 */
#include "circuit-recursion/gen/claim_cells.h"

#include "zkp/core/hash/sha256.h"

namespace ornix::recursion::gen {
namespace {

// Packs a 32-bit word with lane 0 the low 16 bits and lane 1 the high 16 bits: 0x00012345 becomes
// (0x2345, 0x0001).
RecVal half_pair(Recorder& r, uint32_t w) { return r.konst(FpExt(Fp(w & 0xFFFF), Fp(w >> 16), Fp(), Fp())); }
// Multiplying a base value by this element moves it into lane 1.
RecVal x_unit(Recorder& r) { return r.konst(FpExt(Fp(), Fp::one(), Fp(), Fp())); }

}  // namespace

DigestCells digest_from_halves(Recorder& r, std::span<const RecVal> halves) {
  DigestCells d;
  // halves[2k] is the low half and halves[2k+1] the high half; the span must hold at least 16
  // values.
  for (size_t k = 0; k < 8; ++k) d[k] = r.add(halves[2 * k], r.mul(halves[2 * k + 1], x_unit(r)));
  return d;
}

std::vector<RecVal> halves_of(Recorder& r, const DigestCells& d) {
  std::vector<RecVal> out;
  for (const RecVal& w : d) {
    out.push_back(r.lane(w, 0));
    out.push_back(r.lane(w, 1));
  }
  return out;
}

DigestCells tagged_struct(Recorder& r, std::string_view tag, std::span<const DigestCells> downs,
                          std::span<const RecVal> data) {
  // The tag is hashed natively while the program is generated, so its 8 words enter the message as
  // constants.
  const Digest tag_digest = sha256_hash_bytes({reinterpret_cast<const uint8_t*>(tag.data()), tag.size()});
  std::vector<RecVal> msg;
  for (uint32_t w : tag_digest.words) msg.push_back(half_pair(r, w));
  // Downs go in as their packed words; data values are appended unchanged, so they must already be
  // in (lo, hi) form.
  for (const DigestCells& d : downs) msg.insert(msg.end(), d.begin(), d.end());
  msg.insert(msg.end(), data.begin(), data.end());
  // Message length before padding, counting 4 bytes per word so far plus the 2-byte count: a
  // ReceiptClaim has 8 tag + 32 down + 2 data words, giving 170 bytes.
  const uint64_t bytes = 4 * msg.size() + 2;
  // The count's two bytes, then the padding byte 0x80.
  msg.push_back(half_pair(r, static_cast<uint32_t>(downs.size()) | 0x80u << 16));
  while (msg.size() % 16 != 14) msg.push_back(r.konst(FpExt()));
  const uint64_t bits = 8 * bytes;
  // The count in the low bits comes first in the byte stream, so each word is laid out low byte
  // first; the big-endian length is therefore byte-swapped, high word first.
  auto bswap = [](uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); };
  msg.push_back(half_pair(r, bswap(static_cast<uint32_t>(bits >> 32))));
  msg.push_back(half_pair(r, bswap(static_cast<uint32_t>(bits))));
  std::vector<Cell> cells;
  for (const RecVal& v : msg) cells.push_back(r.cell(v));
  const Cell out = r.builder().sha256(cells);
  DigestCells d;
  // The sha256 result is 8 consecutive cells starting at out.addr.
  for (uint32_t k = 0; k < 8; ++k) d[k] = r.of(Cell{out.addr + k});
  return d;
}

RecVal word_halves(Recorder& r, const RecVal& v) {
  const Cell cv = r.cell(v);
  const Cell mask = r.cell(r.konst(FpExt(Fp(0xFFFF))));
  const RecVal lo = r.of(r.builder().bit_and_elem(cv, mask));
  // hi is (v - lo) / 2^16, computed by multiplying with the inverse.
  const RecVal hi = r.mul(r.sub(v, lo), r.konst(FpExt(Fp(1u << 16).inv())));
  return r.add(lo, r.mul(hi, x_unit(r)));
}

RecVal canonical_halves(Recorder& r, const RecVal& v) {
  const std::vector<RecVal> bits = r.canonical_bits(v);
  RecVal lo = r.konst(FpExt()), hi = r.konst(FpExt());
  for (size_t i = 0; i < bits.size(); ++i) {
    RecVal& half = i < 16 ? lo : hi;
    // Bits 0 to 15 build lo and the higher bits build hi, each weighted by 2^(i % 16).
    half = r.add(half, r.mul(bits[i], r.konst(FpExt(Fp(1u << (i % 16))))));
  }
  return r.add(lo, r.mul(hi, x_unit(r)));
}

DigestCells system_state_digest(Recorder& r, const DigestCells& root, const RecVal& pc) {
  const DigestCells downs[] = {root};
  const RecVal data[] = {pc};
  return tagged_struct(r, "ornix.SystemState", downs, data);
}

DigestCells receipt_claim_digest(Recorder& r, const DigestCells& input, const DigestCells& pre,
                                 const DigestCells& post, const DigestCells& output, const RecVal& sys,
                                 const RecVal& user) {
  const DigestCells downs[] = {input, pre, post, output};
  const RecVal data[] = {sys, user};
  return tagged_struct(r, "ornix.ReceiptClaim", downs, data);
}

ClaimCells claim_cells(Recorder& r, std::vector<RecVal> words) {
  ClaimCells c;
  c.words = std::move(words);
  const std::span<const RecVal> w(c.words);
  // Four byte-sized words from `at` make the pc: lo = w0 + 256·w1, hi = w2 + 256·w3, so bytes
  // (0x00, 0x10, 0x20, 0x00) give (0x1000, 0x20).
  auto pc = [&](size_t at) {
    const RecVal k256 = r.konst(FpExt(Fp(256)));
    const RecVal lo = r.add(w[at], r.mul(w[at + 1], k256));
    const RecVal hi = r.add(w[at + 2], r.mul(w[at + 3], k256));
    return r.add(lo, r.mul(hi, x_unit(r)));
  };
  // Word layout: 0–15 input, 16–19 pre pc, 20–35 pre root, 36–39 post pc, 40–55 post root, 56
  // system exit, 57 user exit, 58–73 output.
  c.input = digest_from_halves(r, w.subspan(0, 16));
  c.pre_pc = pc(16);
  c.pre_root = digest_from_halves(r, w.subspan(20, 16));
  c.post_pc = pc(36);
  c.post_root = digest_from_halves(r, w.subspan(40, 16));
  // The system exit is used as read, while the user exit is split into halves.
  c.sys_exit = w[56];
  c.user_exit = word_halves(r, w[57]);
  c.output = digest_from_halves(r, w.subspan(58, 16));
  return c;
}

Cell digest_block(Recorder& r, const DigestCells& d) { return r.digest_of(d).base; }

}  // namespace ornix::recursion::gen
