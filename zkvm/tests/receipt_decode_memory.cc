// The memory that decoding a receipt takes, against the size of its encoding, measured by
// counting every allocation of this test executable (operator new is replaced here, which is
// why these cases have an executable of their own). Receipts from outside, however they are
// crafted (many tiny assumption receipts, counts that promise more than the input holds,
// nesting), decode within a small multiple of their size; so do the protobuf frames of a
// server, however many tiny or empty elements their repeated fields hold, and the bytes that
// decoding such a frame copies do not grow with the depth of its nesting.
#include <malloc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "zkvm/codec/receipt_bytes.h"
#include "zkvm/codec/receipt_words.h"
#include "zkvm/host/protos/receipt_convert.h"

namespace {

std::atomic<size_t> live_bytes{0};
std::atomic<size_t> peak_bytes{0};
std::atomic<size_t> total_bytes{0};  // every allocation added up, none taken off

void* counted_alloc(size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  const size_t now = live_bytes.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  total_bytes.fetch_add(malloc_usable_size(p));
  size_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void counted_free(void* p) {
  if (p == nullptr) return;
  live_bytes.fetch_sub(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(size_t n) { return counted_alloc(n); }
void* operator new[](size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, size_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t) noexcept { counted_free(p); }

namespace ornix {
namespace {

// The most that a decode may hold at once, per byte of its input (the input not counted).
constexpr double kMaxRatio = 3.0;

// The peak of bytes allocated while `decode` runs, above what was live before it.
template <typename F>
size_t peak_during(F decode) {
  const size_t before = live_bytes.load();
  peak_bytes.store(before);
  decode();
  return peak_bytes.load() - before;
}

// The bytes allocated while `decode` runs, added up: every copy that it makes is counted,
// however soon it is freed again.
template <typename F>
size_t allocated_during(F decode) {
  const size_t before = total_bytes.load();
  decode();
  return total_bytes.load() - before;
}

Digest digest(uint32_t k) { return Digest{{k, 1, 2, 3, 4, 5, 6, 7}}; }

// A composite receipt without segments whose assumption receipts are `n` copies of `one`.
Receipt composite_of(size_t n, const InnerReceipt<Unknown>& one) {
  CompositeReceipt c;
  c.assumption_receipts.assign(n, one);
  Receipt r;
  r.inner.kind = std::move(c);
  return r;
}

InnerReceipt<Unknown> fake() { return {FakeReceipt<Unknown>{MaybePruned<Unknown>::from_digest(digest(1))}}; }
InnerReceipt<Unknown> empty_composite() { return {CompositeReceipt{}}; }
InnerReceipt<Unknown> bare_succinct() {
  return {SuccinctReceipt<Unknown>{{}, digest(2), MaybePruned<Unknown>::from_digest(digest(3)), "", digest(4), {}}};
}
InnerReceipt<Unknown> bare_groth16() {
  return {Groth16Receipt<Unknown>{{}, MaybePruned<Unknown>::from_digest(digest(5)), digest(6)}};
}

// The smallest segment receipt: every claim part pruned.
SegmentReceipt bare_segment() {
  return SegmentReceipt{{}, 0, "", digest(6),
                        ReceiptClaim{MaybePruned<SystemState>::from_digest(digest(7)),
                                     MaybePruned<SystemState>::from_digest(digest(8)), ExitCode::halted(0),
                                     MaybePruned<std::optional<ClaimInput>>::from_digest(digest(9)),
                                     MaybePruned<std::optional<Output>>::from_digest(digest(10))}};
}

struct Encoded {
  std::vector<uint32_t> words;
  std::vector<uint8_t> bytes;
};

Encoded encode(const Receipt& r) { return {receipt_to_words(r), serialize_receipt(r)}; }

void expect_words_bounded(const std::vector<uint32_t>& words, bool decodes) {
  bool ok = false;
  const size_t peak = peak_during([&] { ok = receipt_from_words(words).ok(); });
  EXPECT_EQ(ok, decodes) << "word codec";
  EXPECT_LE(double(peak), kMaxRatio * double(4 * words.size()))
      << "word codec: " << peak << " bytes for " << 4 * words.size();
}

void expect_bytes_bounded(const std::vector<uint8_t>& bytes, bool decodes) {
  bool ok = false;
  const size_t peak = peak_during([&] { ok = deserialize_receipt_from_bytes(bytes).ok(); });
  EXPECT_EQ(ok, decodes) << "byte codec";
  EXPECT_LE(double(peak), kMaxRatio * double(bytes.size())) << "byte codec: " << peak << " bytes for " << bytes.size();
}

// Decodes both encodings and checks the peak of each against its size; `decodes` tells
// whether the decode is to succeed.
void expect_bounded(const Encoded& e, bool decodes) {
  expect_words_bounded(e.words, decodes);
  expect_bytes_bounded(e.bytes, decodes);
}

TEST(ReceiptDecodeMemory, ManySmallReceiptsStayWithinASmallMultiple) {
  constexpr size_t kCount = 50000;
  struct Case {
    const char* name;
    Receipt receipt;
  };
  Receipt segments;
  segments.inner.kind = CompositeReceipt{std::vector<SegmentReceipt>(kCount, bare_segment()), {}, {}};
  Receipt assumptions;
  {
    SegmentReceipt s = bare_segment();
    Assumptions list;
    list.entries.assign(kCount, MaybePruned<Assumption>::from_digest(digest(11)));
    s.claim.output = MaybePruned<std::optional<Output>>::from_value(
        Output{MaybePruned<std::vector<uint8_t>>::from_digest(digest(12)), MaybePruned<Assumptions>::from_value(list)});
    assumptions.inner.kind = CompositeReceipt{{s}, {}, {}};
  }
  Receipt merkle;
  merkle.inner.kind = SuccinctReceipt<ReceiptClaim>{
      {}, digest(13), MaybePruned<ReceiptClaim>::from_digest(digest(14)), "", digest(15),
      MerkleProof{0, std::vector<Digest>(kCount, digest(16))}};
  const Case cases[] = {
      {"fake assumption receipts", composite_of(kCount, fake())},
      {"empty composite assumption receipts", composite_of(kCount, empty_composite())},
      {"bare succinct assumption receipts", composite_of(kCount, bare_succinct())},
      {"bare Groth16 assumption receipts", composite_of(kCount, bare_groth16())},
      {"bare segments", segments},
      {"pruned assumptions of a claim", assumptions},
      {"inclusion proof digests", merkle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_bounded(encode(c.receipt), true);
  }
}

// A protobuf field: its key (length-delimited), the body's length and the body.
std::vector<uint8_t> pb_field(uint32_t number, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out;
  pb::VecSink s{out};
  pb::put_key(s, number, pb::WireType::LengthDelimited);
  s.varint(body.size());
  s.raw(body.data(), body.size());
  return out;
}
std::vector<uint8_t> repeated(size_t n, const std::vector<uint8_t>& element) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < n; ++i) out.insert(out.end(), element.begin(), element.end());
  return out;
}
// ProveInfo { receipt { version {}, inner { <kind>: body } } }
std::vector<uint8_t> prove_info_around(uint32_t kind, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> receipt = pb_field(1, {});
  const std::vector<uint8_t> inner = pb_field(2, pb_field(kind, body));
  receipt.insert(receipt.end(), inner.begin(), inner.end());
  return pb_field(1, receipt);
}

// A server's ProveInfo whose repeated message fields hold many tiny or empty elements (an
// empty InnerReceipt is the 2 bytes 12 00) is decoded and converted by the client within a
// small multiple of its size, and fails on its first bad element as before.
TEST(ReceiptDecodeMemory, ProtobufRepeatedMessagesCostTheirBytes) {
  constexpr size_t kCount = 500000;
  const std::vector<uint8_t> empty_assumption = {0x12, 0x00};
  std::vector<uint8_t> nested = repeated(kCount, empty_assumption);
  for (int depth = 0; depth < 40; ++depth) nested = pb_field(2, pb_field(1, nested));
  const struct {
    const char* name;
    std::vector<uint8_t> frame;
    std::string error;
  } cases[] = {
      {"empty assumption receipts", prove_info_around(1, repeated(kCount, empty_assumption)),
       "Malformed error: InnerReceipt.kind"},
      {"empty segments", prove_info_around(1, repeated(kCount, {0x0A, 0x00})), "Malformed error: SegmentReceipt.claim"},
      {"segments of an index only", prove_info_around(1, repeated(kCount, {0x0A, 0x02, 0x18, 0x01})),
       "Malformed error: SegmentReceipt.claim"},
      {"empty inclusion proof digests", prove_info_around(2, pb_field(5, repeated(kCount, {0x12, 0x00}))),
       "Malformed error: SuccinctReceipt.version"},
      {"empty assumption receipts 40 composites deep", prove_info_around(1, nested),
       "Malformed error: InnerReceipt.kind"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const size_t peak = peak_during([&] {
      auto message = pb::decode<pb::ProveInfo>(c.frame);
      if (!message) return;
      auto info = prove_info_from_pb(std::move(*message));
      if (!info) error = info.error().to_string();
    });
    EXPECT_EQ(error, c.error);
    EXPECT_LE(double(peak), kMaxRatio * double(c.frame.size())) << peak << " bytes for " << c.frame.size();
  }

  // A claim's assumptions payload, decoded as a message of its own: 0A 00 per empty entry.
  const std::vector<uint8_t> assumptions = repeated(kCount, {0x0A, 0x00});
  bool decoded = false;
  const size_t peak = peak_during([&] { decoded = pb::decode<pb::Assumptions>(assumptions).ok(); });
  EXPECT_TRUE(decoded);
  EXPECT_LE(double(peak), kMaxRatio * double(assumptions.size())) << peak << " bytes for " << assumptions.size();

  // Well-formed fake assumption receipts decode within the bound too, and come back whole.
  const Receipt fakes = composite_of(20000, fake());
  const std::vector<uint8_t> frame = pb::encode(prove_info_to_pb(ProveInfo{fakes, std::nullopt, SessionStats{}}));
  std::optional<pb::DecodeResult<pb::ProveInfo>> message;
  const size_t valid_peak = peak_during([&] { message = pb::decode_message<pb::ProveInfo>(frame); });
  EXPECT_LE(double(valid_peak), kMaxRatio * double(frame.size())) << valid_peak << " bytes for " << frame.size();
  ASSERT_TRUE(message->ok());
  auto back = prove_info_from_pb(std::move(**message));
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_EQ(back->receipt, fakes);
}

// The same payload nested deeper costs no more to decode: an element checked as it comes in is
// kept as the bytes it came in, not encoded again, so a composite receipt's lists are not
// copied once for every composite above them. Measured as the bytes allocated, all added up,
// rather than as time.
TEST(ReceiptDecodeMemory, NestingDoesNotMultiplyTheBytesCopied) {
  pb::CompositeReceipt seals;
  for (uint32_t i = 0; i < 512; ++i) {
    pb::SegmentReceipt s;
    s.seal = pb::Bytes(4096, static_cast<uint8_t>(i));
    s.index = i;
    s.hashfn = "poseidon2";
    seals.segments.push_back(s);
  }
  const struct {
    const char* name;
    std::vector<uint8_t> composite;  // the innermost composite receipt's body
  } payloads[] = {
      {"segments with seals", pb::encode(seals)},
      {"empty assumption receipts", repeated(200000, {0x12, 0x00})},
  };
  for (const auto& payload : payloads) {
    SCOPED_TRACE(payload.name);
    size_t at_depth_1 = 0;
    for (int depth : {1, 2, 8, 32, 48}) {
      SCOPED_TRACE("depth " + std::to_string(depth));
      // Receipt { inner { composite { assumption_receipts { composite { ... payload } } } } }
      std::vector<uint8_t> inner = pb_field(1, payload.composite);
      for (int level = 1; level < depth; ++level) inner = pb_field(1, pb_field(2, inner));
      const std::vector<uint8_t> frame = pb_field(2, inner);
      std::optional<pb::DecodeResult<pb::Receipt>> receipt;
      const size_t allocated = allocated_during([&] { receipt = pb::decode_message<pb::Receipt>(frame); });
      ASSERT_TRUE(receipt->ok()) << (*receipt).error().message();
      EXPECT_EQ(pb::encode(**receipt), frame);
      if (depth == 1) at_depth_1 = allocated;
      EXPECT_LE(double(allocated), 1.1 * double(at_depth_1) + 4096)
          << allocated << " bytes allocated against " << at_depth_1 << " at depth 1, for " << frame.size();
      // Each byte is copied about once into a decoded field and once into a list's buffer,
      // which grows by doubling.
      EXPECT_LE(double(allocated), 4.0 * double(frame.size())) << allocated << " bytes for " << frame.size();
    }
  }
}

// A count that promises more elements than the input can hold reserves nothing for them, also
// when composite receipts nest, each promising the whole rest of the input.
TEST(ReceiptDecodeMemory, CountsBeyondTheInputReserveNothing) {
  constexpr size_t kFakes = 20000;
  // The assumption count of the outer composite raised far beyond its receipts.
  Encoded inflated = encode(composite_of(kFakes, fake()));
  ASSERT_EQ(inflated.words[2], kFakes);  // variant, segment count, assumption count
  inflated.words[2] = 0xFFFFFFFF;
  uint64_t big = uint64_t{1} << 40;
  std::memcpy(inflated.bytes.data() + 4 + 8, &big, 8);
  expect_bounded(inflated, false);

  // 62 nested composites, each with an assumption count that the rest of the input could just
  // hold if every receipt took the fewest words, the innermost around a list of fakes.
  Receipt nested = composite_of(kFakes, fake());
  InnerReceipt<Unknown> inner{std::get<CompositeReceipt>(nested.inner.kind)};
  for (int depth = 0; depth < 60; ++depth) {
    CompositeReceipt c;
    c.assumption_receipts.push_back(inner);
    inner = InnerReceipt<Unknown>{std::move(c)};
  }
  Receipt outer = composite_of(1, inner);
  Encoded e = encode(outer);
  // The 62 composite headers come first, each (variant 0, segment count 0, assumption count 1):
  // raise every count to what the words after it could hold as fakes of 10 words.
  for (size_t at = 0; at < 3 * 62; at += 3) {
    ASSERT_EQ(e.words[at], 0u);
    ASSERT_EQ(e.words[at + 1], 0u);
    ASSERT_EQ(e.words[at + 2], at + 3 < 3 * 62 ? 1u : uint32_t{kFakes});
    e.words[at + 2] = static_cast<uint32_t>((e.words.size() - at - 3) / 10);
  }
  expect_words_bounded(e.words, false);
}

}  // namespace
}  // namespace ornix
