// SHA-256 on top of the compression accelerator.
#pragma once

#include <stdint.h>

typedef struct {
  _Alignas(4) uint8_t bytes[32];
} Sha256Digest;

enum { kShaBufferBlocks = 10 };

typedef struct {
  Sha256Digest state;
  _Alignas(4) uint8_t buffer[64 * kShaBufferBlocks];
  uint32_t fill;        // bytes in buffer
  uint64_t total_bytes;
} Sha256Stream;

void sha256_stream_init(Sha256Stream* s);
void sha256_stream_push(Sha256Stream* s, uint8_t byte);
// Pushes the low byte of each of `count` words.
void sha256_stream_push_word_bytes(Sha256Stream* s, const uint32_t* words, uint32_t count);
void sha256_stream_finish(Sha256Stream* s, Sha256Digest* out);
void sha256_bytes(const uint8_t* data, uint32_t len, Sha256Digest* out);
