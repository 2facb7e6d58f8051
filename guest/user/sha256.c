/*
 * Computes SHA-256 by buffering bytes and passing whole 64-byte blocks to the compression
 * accelerator, several per call. A stream is started by sha256_stream_init, fed by either push
 * function in any mix, and ended by sha256_stream_finish. That call appends padding and the
 * big-endian bit length and returns the chaining state as the digest. sha256_bytes runs that
 * sequence over one array.
 */
#include "sha256.h"

#include "sys.h"

static const uint8_t kInitialState[32] = {
    0x6a, 0x09, 0xe6, 0x67, 0xbb, 0x67, 0xae, 0x85, 0x3c, 0x6e, 0xf3, 0x72, 0xa5, 0x4f, 0xf5, 0x3a,
    0x51, 0x0e, 0x52, 0x7f, 0x9b, 0x05, 0x68, 0x8c, 0x1f, 0x83, 0xd9, 0xab, 0x5b, 0xe0, 0xcd, 0x19,
};

void sha256_stream_init(Sha256Stream* s) {
  for (int i = 0; i < 32; ++i) s->state.bytes[i] = kInitialState[i];
  s->fill = 0;
  s->total_bytes = 0;
}

// Compresses all whole blocks in one accelerator call and moves the partial rest to the front:
// fill 130 compresses two blocks and keeps 2 bytes.
static void flush_full_blocks(Sha256Stream* s) {
  uint32_t blocks = s->fill / 64;
  if (blocks == 0) return;
  sys_sha_compress(&s->state, &s->state, s->buffer, blocks);
  uint32_t rest = s->fill - 64 * blocks;
  for (uint32_t i = 0; i < rest; ++i) s->buffer[i] = s->buffer[64 * blocks + i];
  s->fill = rest;
}

void sha256_stream_push(Sha256Stream* s, uint8_t byte) {
  s->buffer[s->fill++] = byte;
  s->total_bytes++;
  if (s->fill == sizeof s->buffer) flush_full_blocks(s);
}

void sha256_stream_push_word_bytes(Sha256Stream* s, const uint32_t* words, uint32_t count) {
  s->total_bytes += count;
  while (count != 0) {
    uint32_t room = (uint32_t)sizeof s->buffer - s->fill;
    uint32_t take = count < room ? count : room;
    uint8_t* dst = s->buffer + s->fill;
    uint32_t i = 0;
    if (s->fill % 4 == 0) {
      // Four bytes to a word store while the buffer position stays word-aligned.
      uint32_t* dst_words = (uint32_t*)dst;
      // Each store packs four low bytes, the first word's in the lowest byte, matching byte order
      // on this little-endian RISC-V target. It runs only while fill is a multiple of 4. The top
      // byte needs no mask, since the shift drops the rest.
      for (; i + 4 <= take; i += 4)
        *dst_words++ = (words[i] & 0xFF) | (words[i + 1] & 0xFF) << 8 | (words[i + 2] & 0xFF) << 16 |
                       words[i + 3] << 24;
    }
    for (; i < take; ++i) dst[i] = (uint8_t)words[i];
    s->fill += take;
    words += take;
    count -= take;
    if (s->fill == sizeof s->buffer) flush_full_blocks(s);
  }
}

void sha256_stream_finish(Sha256Stream* s, Sha256Digest* out) {
  uint64_t bits = s->total_bytes * 8;
  // The buffer has room for the padding: whenever it is full it is flushed at once.
  flush_full_blocks(s);
  // The first flush leaves fill below 64, so the padding ends at 64 or 128 bytes: fill 60 puts
  // 0x80 at 60, zeros up to 120 and the length in 120 to 127.
  s->buffer[s->fill++] = 0x80;
  while (s->fill % 64 != 56) s->buffer[s->fill++] = 0;
  for (int i = 7; i >= 0; --i) s->buffer[s->fill++] = (uint8_t)(bits >> (8 * i));
  flush_full_blocks(s);
  *out = s->state;
}

void sha256_bytes(const uint8_t* data, uint32_t len, Sha256Digest* out) {
  Sha256Stream s;
  sha256_stream_init(&s);
  for (uint32_t i = 0; i < len; ++i) sha256_stream_push(&s, data[i]);
  sha256_stream_finish(&s, out);
}
