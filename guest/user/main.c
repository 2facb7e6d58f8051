// The built-in user program. It reads a byte string and a 32-byte value from descriptor 0,
// checks that the value is the SHA-256 digest of the string, commits the digest to the
// journal and halts with the output digest of that journal.
//
// Input layout (all 32-bit words): the length n, n words holding one byte each, then the
// 32 digest bytes as 32 words. The journal is the 32 digest bytes as 32 little-endian words.

#include <stdint.h>

#include "sha256.h"
#include "sys.h"

enum { kChunkWords = 256 };  // one syscall moves at most 1 KiB

static uint32_t words[kChunkWords];

// Reads exactly `count` words from descriptor 0 into `out`.
static void read_words(uint32_t* out, uint32_t count) {
  while (count != 0) {
    uint32_t chunk = count < kChunkWords ? count : kChunkWords;
    uint32_t got = sys_read(0, out, chunk);
    if (got != 4 * chunk) sys_panic_text("input ended early");
    out += chunk;
    count -= chunk;
  }
}

static int digests_equal(const uint8_t* a, const uint8_t* b) {
  uint32_t diff = 0;
  for (int i = 0; i < 32; ++i) diff |= (uint32_t)(a[i] ^ b[i]);
  return diff == 0;
}

int main(void) {
  uint32_t n;
  read_words(&n, 1);

  Sha256Stream stream;
  sha256_stream_init(&stream);
  while (n != 0) {
    uint32_t chunk = n < kChunkWords ? n : kChunkWords;
    read_words(words, chunk);
    sha256_stream_push_word_bytes(&stream, words, chunk);
    n -= chunk;
  }
  Sha256Digest actual;
  sha256_stream_finish(&stream, &actual);

  uint32_t expected_words[32];
  read_words(expected_words, 32);
  Sha256Digest expected;
  for (int i = 0; i < 32; ++i) expected.bytes[i] = (uint8_t)expected_words[i];

  if (!digests_equal(actual.bytes, expected.bytes)) sys_panic_text("seal broken: sha256(bytes) != H");

  uint32_t journal[32];
  for (int i = 0; i < 32; ++i) journal[i] = actual.bytes[i];
  sys_write(3, journal, sizeof journal);

  // The output digest: tagged "ornix.Output" over SHA-256(journal) and the empty
  // assumptions list, whose digest is all zero.
  Sha256Digest journal_digest, tag_digest, output;
  sha256_bytes((const uint8_t*)journal, sizeof journal, &journal_digest);
  static const char kTag[] = "ornix.Output";
  sha256_bytes((const uint8_t*)kTag, sizeof kTag - 1, &tag_digest);
  uint8_t tagged[32 + 32 + 32 + 2];
  for (int i = 0; i < 32; ++i) {
    tagged[i] = tag_digest.bytes[i];
    tagged[32 + i] = journal_digest.bytes[i];
    tagged[64 + i] = 0;
  }
  tagged[96] = 2;  // number of down digests, 16-bit little-endian
  tagged[97] = 0;
  sha256_bytes(tagged, sizeof tagged, &output);

  sys_halt(0, &output);
}
