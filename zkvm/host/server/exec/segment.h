// The record of one segment between execution and proving, and its two file forms: the byte
// form of a SessionSegment (segment files) and the varint form of a Segment (the dump file).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "binfmt/memory_image.h"
#include "binfmt/wkpr_nonce.h"
#include "circuit-rv32im/execute/machine.h"
#include "common/error.h"
#include "core/digest.h"
#include "zkvm/claim/receipt_claim.h"

namespace ornix {

using rv32im::TerminateState;

struct SegmentClaim {
  Digest pre_digest;    // image id before the segment's dirty pages are applied
  Digest post_digest;   // image id after
  Digest input_digest;
  std::optional<Digest> output_digest;           // set by the guest's terminate call
  std::optional<TerminateState> terminate_state;  // present in the segment that ends the guest
  std::optional<uint32_t> optional_word;          // carried through unchanged
  bool operator==(const SegmentClaim&) const = default;
};

struct Segment {
  MemoryImage partial_image;  // what the segment touched, as it was when it started
  SegmentClaim claim;
  std::vector<std::vector<uint8_t>> read_record;
  std::vector<uint32_t> write_record;
  uint32_t user_cycles = 0;
  uint32_t paging_cycles = 0;
  uint32_t segment_threshold = 0;  // 0 in the last segment
  uint32_t po2 = 0;                // cycles <= 1 << po2
  uint64_t index = 0;
  std::optional<WkprNonce> work_nonce;
};

struct SessionSegment {
  uint32_t index = 0;  // the low 32 bits of segment.index
  Segment segment;
  std::optional<Output> output;  // the journal and assumptions of the segment that ends the guest
};

// The byte form: exact size, then the encoding in one allocation of that size.
size_t session_segment_encoded_size(const SessionSegment& s);
std::vector<uint8_t> encode_session_segment(const SessionSegment& s);
// Decodes and checks a segment file's bytes (page indices, node indices, page lengths); bytes
// after the record are ignored.
Result<SessionSegment> decode_session_segment(std::span<const uint8_t> bytes);

// The varint form of a Segment alone (no index, no output).
std::vector<uint8_t> encode_segment_varint(const Segment& segment);

}  // namespace ornix
