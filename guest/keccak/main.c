// A test user program that makes Keccak requests. It reads the Keccak control root, the union
// control root and a list of requests (each a list of 200-byte states), permutes every state
// through the host, asks the host to prove each request, folds the requests' assumptions in a
// Merkle mountain range, registers the root as an assumption of the run, commits the root's
// claim digest to the journal and halts with the output digest of that journal and the root.
//
// Input layout (all 32-bit words): the Keccak control root (8 words), the union control root
// (8 words), the request count (1 to 4), then per request its state count (1 to 4) and the
// states, 50 words each (the 25 lanes, low word first).

#include <stdint.h>

#include "../user/sha256.h"
#include "../user/sys.h"

enum { kStateWords = 50, kMaxRequests = 4, kMaxStates = 4, kMaxPeaks = 3 };

typedef struct {
  Sha256Digest claim;
  Sha256Digest control_root;
} Assumption;

typedef struct {
  Assumption item;
  uint32_t height;
} Peak;

// Reads exactly `count` words (at most 256, one syscall) from descriptor 0.
static void read_exact(void* out, uint32_t count) {
  if (sys_read(0, (uint32_t*)out, count) != 4 * count) sys_panic_text("input ended early");
}

static const Sha256Digest kShaInit = {{
    0x6a, 0x09, 0xe6, 0x67, 0xbb, 0x67, 0xae, 0x85, 0x3c, 0x6e, 0xf3, 0x72, 0xa5, 0x4f, 0xf5, 0x3a,
    0x51, 0x0e, 0x52, 0x7f, 0x9b, 0x05, 0x68, 0x8c, 0x1f, 0x83, 0xd9, 0xab, 0x5b, 0xe0, 0xcd, 0x19,
}};

// SHA-256 of at most 119 bytes: padded in place and compressed in one accelerator call (the
// runtime's stream pushes byte by byte, which made most of this guest's cycles).
static void sha256_short(const uint8_t* data, uint32_t len, Sha256Digest* out) {
  _Alignas(4) uint8_t buf[128];
  const uint32_t blocks = (len + 9 + 63) / 64;
  for (uint32_t i = 0; i < 64 * blocks; ++i) buf[i] = i < len ? data[i] : 0;
  buf[len] = 0x80;
  const uint32_t bits = 8 * len;
  buf[64 * blocks - 2] = (uint8_t)(bits >> 8);
  buf[64 * blocks - 1] = (uint8_t)bits;
  sys_sha_compress(&kShaInit, out, buf, blocks);
}

// tagged_struct(tag, [a, b], no data): SHA-256 of the tag's digest, the two digests and the
// 16-bit count of digests.
static void tagged_pair(const char* tag, const Sha256Digest* a, const Sha256Digest* b, Sha256Digest* out) {
  _Alignas(4) uint8_t buf[32 * 3 + 2];
  sha256_short((const uint8_t*)tag, text_length(tag), (Sha256Digest*)buf);
  for (int i = 0; i < 32; ++i) {
    buf[32 + i] = a->bytes[i];
    buf[64 + i] = b->bytes[i];
  }
  buf[96] = 2;
  buf[97] = 0;
  sha256_short(buf, sizeof buf, out);
}

static void assumption_digest(const Assumption* a, Sha256Digest* out) {
  tagged_pair("ornix.Assumption", &a->claim, &a->control_root, out);
}

// Digests compared as eight little-endian words, word 0 first.
static int digest_less(const Sha256Digest* a, const Sha256Digest* b) {
  const uint32_t* x = (const uint32_t*)a->bytes;
  const uint32_t* y = (const uint32_t*)b->bytes;
  for (int i = 0; i < 8; ++i)
    if (x[i] != y[i]) return x[i] < y[i];
  return 0;
}

static Sha256Digest union_root;

// Replaces `into` by the union of the two assumptions, whatever their order.
static void union_assumption(Assumption* into, const Assumption* other) {
  Sha256Digest l, r;
  assumption_digest(into, &l);
  assumption_digest(other, &r);
  if (digest_less(&r, &l))
    tagged_pair("ornix.UnionClaim", &r, &l, &into->claim);
  else
    tagged_pair("ornix.UnionClaim", &l, &r, &into->claim);
  into->control_root = union_root;
}

static Peak peaks[kMaxPeaks];
static uint32_t peak_count;

static void mmr_insert(const Assumption* leaf) {
  Assumption cur = *leaf;
  uint32_t height = 0;
  while (peak_count != 0 && peaks[peak_count - 1].height == height) {
    union_assumption(&cur, &peaks[--peak_count].item);
    ++height;
  }
  peaks[peak_count].item = cur;
  peaks[peak_count].height = height;
  ++peak_count;
}

static void mmr_root(Assumption* out) {
  *out = peaks[0].item;
  for (uint32_t i = 1; i < peak_count; ++i) union_assumption(out, &peaks[i].item);
}

// Per state: the state, then its permutation, each padded with zeros to 256 bytes (the padding
// is never written).
static _Alignas(4) uint8_t blocks[kMaxStates][2][256];

// The SHA-256 compressions of the blocks from the standard initial value, no padding; the
// digest's words are the chaining words, stored least significant byte first.
static void keccak_claim(uint32_t states, Sha256Digest* out) {
  Sha256Digest chain = kShaInit;
  sys_sha_compress(&chain, &chain, blocks, 8 * states);
  for (int w = 0; w < 8; ++w)
    for (int j = 0; j < 4; ++j) out->bytes[4 * w + j] = chain.bytes[4 * w + 3 - j];
}

int main(void) {
  Sha256Digest keccak_root;
  read_exact(&keccak_root, 8);
  read_exact(&union_root, 8);
  uint32_t requests;
  read_exact(&requests, 1);
  if (requests == 0 || requests > kMaxRequests) sys_panic_text("request count out of range");

  for (uint32_t r = 0; r < requests; ++r) {
    uint32_t states;
    read_exact(&states, 1);
    if (states == 0 || states > kMaxStates) sys_panic_text("state count out of range");
    for (uint32_t s = 0; s < states; ++s) {
      read_exact(blocks[s][0], kStateWords);
      sys_call(ORNIX_SYSCALL("SYS_KECCAK"), (uint32_t*)blocks[s][1], kStateWords, 0, (uint32_t)blocks[s][0], 0, 0);
    }
    Assumption leaf;
    keccak_claim(states, &leaf.claim);
    leaf.control_root = keccak_root;
    sys_call(ORNIX_SYSCALL("SYS_KECCAK"), 0, 0, 1, (uint32_t)&leaf.claim, (uint32_t)&leaf.control_root, 0);
    mmr_insert(&leaf);
  }

  Assumption root;
  mmr_root(&root);
  sys_call(ORNIX_SYSCALL("SYS_VERIFY_INTEGRITY2"), 0, 0, (uint32_t)&root, 0, 0, 0);

  sys_write(3, root.claim.bytes, sizeof root.claim.bytes);

  // The output: tagged "ornix.Output" over SHA-256(journal) and the one-entry assumption list.
  Sha256Digest journal_digest, entry, list, output;
  static const Sha256Digest kZero;
  sha256_short(root.claim.bytes, sizeof root.claim.bytes, &journal_digest);
  assumption_digest(&root, &entry);
  tagged_pair("ornix.Assumptions", &entry, &kZero, &list);
  tagged_pair("ornix.Output", &journal_digest, &list, &output);
  sys_halt(0, &output);
}
