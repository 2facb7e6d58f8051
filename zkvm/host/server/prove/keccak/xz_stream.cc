/*
 * Decodes an xz stream into a pre-sized word buffer with liblzma. Input is fed in fixed chunks
 * through a local array while output goes straight into the vector's bytes. The loop runs until
 * the buffer is full, and each way of failing to fill it becomes its own error.
 */
#include "zkvm/host/server/prove/keccak/xz_stream.h"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "common/fatal.h"

namespace ornix {
namespace {

std::string lzma_error_text(lzma_ret r) {
  switch (r) {
    case LZMA_MEM_ERROR: return "xz decoder: out of memory";
    case LZMA_MEMLIMIT_ERROR: return "xz decoder: memory limit reached";
    case LZMA_FORMAT_ERROR: return "xz decoder: not an xz stream";
    case LZMA_OPTIONS_ERROR: return "xz decoder: unsupported options";
    case LZMA_DATA_ERROR: return "xz decoder: corrupt data";
    case LZMA_BUF_ERROR: return "xz decoder: no progress possible";
    default: return "xz decoder: error " + std::to_string(static_cast<int>(r));
  }
}

// Ends the lzma stream on every return path, errors included.
struct Decoder {
  lzma_stream s = LZMA_STREAM_INIT;
  ~Decoder() { lzma_end(&s); }
};

constexpr size_t kInputChunk = 8 * 1024;

}  // namespace

Result<std::vector<uint32_t>> decode_xz_words(std::span<const uint8_t> stream, size_t words) {
  std::vector<uint32_t> out(words, 0);
  Decoder d;
  // UINT64_MAX sets no memory limit and 0 passes no decoder flags; a failure here is fatal, not
  // returned.
  if (lzma_stream_decoder(&d.s, UINT64_MAX, 0) != LZMA_OK) fatal("xz stream decoder could not be created");
  std::array<uint8_t, kInputChunk> in{};
  size_t consumed = 0;  // bytes of `stream` moved into `in`
  // Decoded bytes land directly in the words, so each word takes the host's byte order.
  auto* const dst = reinterpret_cast<uint8_t*>(out.data());
  const size_t total = words * sizeof(uint32_t);
  d.s.next_out = dst;
  d.s.avail_out = total;
  bool ended = false;
  while (d.s.avail_out > 0) {
    // A stream end seen on an earlier pass while output is still missing means the stream is
    // shorter than the buffer.
    if (ended) return Error("failed to fill whole buffer");
    if (d.s.avail_in == 0 && consumed < stream.size()) {
      const size_t n = std::min(kInputChunk, stream.size() - consumed);
      std::memcpy(in.data(), stream.data() + consumed, n);
      consumed += n;
      d.s.next_in = in.data();
      d.s.avail_in = n;
    }
    // Once all input has been handed over, LZMA_FINISH tells the decoder no more will come, so it
    // can report the end or a truncation.
    const bool input_left = d.s.avail_in > 0 || consumed < stream.size();
    const size_t in_before = d.s.avail_in, out_before = d.s.avail_out;
    const lzma_ret r = lzma_code(&d.s, input_left ? LZMA_RUN : LZMA_FINISH);
    const bool progressed = d.s.avail_in != in_before || d.s.avail_out != out_before;
    // Reaching the end is an error only if the buffer is still unfilled, which the loop head
    // checks; if the buffer is full, the loop exits and returns the words.
    if (r == LZMA_STREAM_END) {
      ended = true;
      continue;
    }
    if (r != LZMA_OK) {
      // At the end of input a truncated stream reports that it cannot go on.
      if (r == LZMA_BUF_ERROR && !input_left) return Error("premature eof");
      return Error(lzma_error_text(r));
    }
    // LZMA_OK with no byte moved in either direction means the decoder is stuck: with input left
    // the stream is treated as corrupt, otherwise as truncated.
    if (!progressed) return Error(input_left ? "corrupt xz stream" : "premature eof");
  }
  return out;
}

}  // namespace ornix
