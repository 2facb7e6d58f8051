// The client-server messages on the wire: exact bytes of the presence rules, the reading
// rules (unknown fields, merging, truncation) and the decode errors with their field paths,
// and agreement with protoc on the schema.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "zkvm/host/protos/claim_convert.h"
#include "zkvm/host/protos/protocol_messages.h"
#include "zkvm/host/protos/receipt_convert.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using pb::Bytes;

// Writes two lowercase hex digits per byte, separated by single spaces; for example, {0x0A, 0x01}
// gives "0a 01" and an empty buffer gives "".
std::string hex(const Bytes& b) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t x : b) {
    if (!s.empty()) s += ' ';
    s += digits[x >> 4];
    s += digits[x & 15];
  }
  return s;
}

// All eight words are below 128, so each one encodes as a single varint byte; the last, 127, is
// the largest value that fits in one byte.
pb::Digest small_digest() { return pb::Digest{{0, 1, 2, 3, 4, 5, 6, 127}}; }

// A oneof member or presence field that is set is written even when it holds zero or is empty. A
// plain scalar at zero is left out, as the minor version 0 is in the hello case and every field is
// in the empty version.
TEST(PbEncode, PresenceRulesGiveTheseBytes) {
  pb::ExitCode halted0, split, none;
  // Variant index n stands for field n here, so halted 0 is key 08 (field 1, varint) followed by
  // the value 00, and index 3 below is key 1a with an empty body.
  halted0.kind.emplace<1>(0);
  split.kind.emplace<3>();
  pb::MaybePruned pruned;
  pruned.kind.emplace<2>(small_digest());
  pb::MaybePruned empty_journal;
  // The member holds the encoding of an empty BytesValue, which is itself empty, so only the key
  // 0a and length 00 are written.
  empty_journal.kind.emplace<1>(pb::encode(pb::BytesValue{}));
  pb::SegmentReceipt bare;
  // Setting version to a CompatVersion of 0 writes it as an empty nested message; every other
  // field stays out.
  bare.version = pb::CompatVersion{0};
  pb::CallbackReply ok_empty, error_abc;
  ok_empty.kind.emplace<1>();
  error_abc.kind.emplace<2>(pb::GenericError{"abc"});
  pb::AssetRequest inline_request;
  inline_request.kind.emplace<1>();
  pb::ServerRequest compress;
  compress.kind.emplace<2>();
  pb::ExecutorEnvMessage env;
  env.segment_limit_po2 = 0;
  // One empty string argument; a repeated string element is written even when it is empty, which
  // gives 42 00 after the 30 00 of the zero limit.
  env.args = {""};
  pb::PosixCmd read0;
  read0.kind.emplace<1>(0);
  pb::CompositeReceipt with_empty_assumption;
  // One default-constructed element appended, which encodes as 12 00.
  with_empty_assumption.assumption_receipts.push_back({});
  const struct {
    const char* name;
    Bytes bytes;
    std::string expected;
  } cases[] = {
      {"halted 0", pb::encode(halted0), "08 00"},
      {"system split", pb::encode(split), "1a 00"},
      {"exit code without member", pb::encode(none), ""},
      {"digest of small words", pb::encode(small_digest()), "0a 08 00 01 02 03 04 05 06 7f"},
      {"pruned digest", pb::encode(pruned), "12 0a 0a 08 00 01 02 03 04 05 06 7f"},
      {"empty journal value", pb::encode(empty_journal), "0a 00"},
      {"segment with version 0 only", pb::encode(bare), "0a 00"},
      {"hello of 3.0.6", pb::encode(pb::HelloRequest{pb::SemanticVersion{3, 0, 6, "", ""}}), "0a 04 08 03 18 06"},
      {"empty version", pb::encode(pb::SemanticVersion{}), ""},
      {"ok answer without bytes", pb::encode(ok_empty), "0a 00"},
      {"error answer abc", pb::encode(error_abc), "12 05 0a 03 61 62 63"},
      {"inline asset request", pb::encode(inline_request), "0a 00"},
      {"compress request member", pb::encode(compress), "42 00"},
      {"segment limit 0 and an empty argument", pb::encode(env), "30 00 42 00"},
      {"read of zero bytes", pb::encode(read0), "08 00"},
      {"assumption without member", pb::encode(with_empty_assumption), "12 00"},
      {"negative receipt kind", pb::encode(pb::ProverOptsMessage{"", false, -1, {}, 0, false}),
       "18 ff ff ff ff ff ff ff ff ff 01"},
  };
  // In the last case, the receipt kind -1 follows key 18 as a ten-byte varint, because a negative
  // 32-bit value is sign-extended to 64 bits on the wire.
  for (const auto& c : cases) EXPECT_EQ(hex(c.bytes), c.expected) << c.name;
}

// For each sample receipt, encoded_len must predict the size exactly, and encode must leave no
// spare capacity in the buffer it returns.
TEST(PbEncode, EncodedLengthIsExact) {
  for (const Receipt& r : testing::receipts_of_every_kind()) {
    const pb::Receipt m = receipt_to_pb(r);
    const Bytes bytes = pb::encode(m);
    EXPECT_EQ(bytes.size(), pb::encoded_len(m));
    EXPECT_EQ(bytes.capacity(), bytes.size());
  }
}

// A field key and a varint.
void key(Bytes& b, uint32_t number, uint32_t wt) {
  // The key is (number << 3) | wire type, written as a base-128 varint: seven low bits per byte,
  // with the high bit set on every byte but the last. For example, field 1 with type 0 gives 08,
  // and field 18 with type 2 gives 146, written as 92 01.
  for (uint64_t v = (uint64_t(number) << 3) | wt;; v >>= 7) {
    if (v < 0x80) {
      b.push_back(static_cast<uint8_t>(v));
      return;
    }
    b.push_back(static_cast<uint8_t>(v | 0x80));
  }
}
Bytes nested(uint32_t number, const Bytes& body) {
  Bytes b;
  key(b, number, 2);
  // The length is written as one byte, so nested serves only bodies of at most 127 bytes;
  // composite_chain writes full varints for its longer bodies.
  b.push_back(static_cast<uint8_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
// a is taken by value, appended to and returned, so the caller's buffers are unchanged.
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PbDecode, ReadingRules) {
  // Unpacked words append like packed ones.
  Bytes unpacked;
  // Each word gets its own key 08 and varint; 300 is 2·128 + 44, written as AC 02 (44 | 0x80, then
  // 2).
  for (uint32_t w : {1u, 2u, 300u}) {
    key(unpacked, 1, 0);
    if (w < 128) {
      unpacked.push_back(static_cast<uint8_t>(w));
    } else {
      unpacked.push_back(0xAC);
      unpacked.push_back(0x02);
    }
  }
  // The trailing 0A 01 07 is the packed form, field 1 with one word 7; both forms append to the
  // same list in the order they arrive.
  EXPECT_EQ(pb::decode<pb::Digest>(cat(unpacked, {0x0A, 0x01, 0x07}))->words, (std::vector<uint32_t>{1, 2, 300, 7}));
  // A uint32 keeps the low 32 bits; a uint64 keeps all.
  const Bytes big = {0x08, 0x85, 0x80, 0x80, 0x80, 0x10};  // 2^32 + 5
  // The same six bytes are decoded as two message types, with a 32-bit field and a 64-bit field
  // under field number 1.
  EXPECT_EQ(pb::decode<pb::CompatVersion>(big)->value, 5u);
  EXPECT_EQ(pb::decode<pb::SessionStats>(big)->segments, (1ull << 32) + 5);
  // Unknown fields of every wire type, a group included, are skipped.
  Bytes unknown = {0x48, 0x01, 0x51, 1, 2, 3, 4, 5, 6, 7, 8, 0x5D, 1, 2, 3, 4, 0x4B, 0x08, 0x01, 0x4C};
  // The unknown fields come first and the journal (key 1A, one byte 09) comes last, so the
  // skipping must end exactly at each unknown field's end.
  auto receipt = pb::decode<pb::Receipt>(cat(unknown, {0x1A, 0x01, 0x09}));
  ASSERT_TRUE(receipt.ok()) << receipt.error().to_string();
  EXPECT_EQ(receipt->journal, Bytes{0x09});
  // No inner field appears, so inner stays absent.
  EXPECT_FALSE(receipt->inner.has_value());
  // A member of another number replaces the held one; an undefined member reads as none.
  pb::HelloReply reply = *pb::decode<pb::HelloReply>(cat(nested(2, {0x0A, 0x01, 'x'}), nested(1, {})));
  EXPECT_EQ(reply.kind.index(), 1u);
  EXPECT_EQ(pb::decode<pb::ServerReply>(nested(3, {}))->kind.index(), 0u);
  EXPECT_EQ(pb::decode<pb::TraceEvent>(nested(6, {}))->kind.index(), 0u);
  EXPECT_EQ(pb::decode<pb::CoprocessorRequest>(nested(1, {}))->kind.index(), 0u);
  // A nested message met twice merges.
  auto merged = pb::decode<pb::SystemState>(cat(nested(2, {0x0A, 0x01, 0x05}), nested(2, {0x0A, 0x01, 0x06})));
  EXPECT_EQ(merged->merkle_root->words, (std::vector<uint32_t>{5, 6}));
  // An empty body is a message with every field absent.
  EXPECT_EQ(pb::decode<pb::HelloReply>(Bytes{})->kind.index(), 0u);
}

// An element of a repeated message field is kept as the bytes it came in only when they are
// what it encodes to; any other element comes back in its encoding, as every element did when
// each was encoded again: unknown fields dropped, fields in order, zeros left out, shortest
// varints, a list in one piece, merged messages as one. At the top (a list of the decoded
// message, copied out of the input), one list down (a list inside an element, checked as a
// view of the input) and two lists down.
TEST(PbDecode, RepeatedElementsComeBackInTheirEncoding) {
  const Bytes fake = nested(3, {});                 // InnerReceipt { fake {} }
  const Bytes assumption = nested(2, fake);         // CompositeReceipt.assumption_receipts
  const Bytes index1 = nested(1, {0x18, 0x01});     // CompositeReceipt.segments { index: 1 }
  const Bytes unknown = {0x48, 0x01};               // field 9, varint
  // CompositeReceipt bodies, as they come and in their encoding.
  const struct {
    const char* name;
    // In "a long length", 82 00 is a two-byte form of length 2, and in "a long key", 92 00 is a
    // two-byte form of key 12; both must come back in their one-byte forms.
    Bytes wire, encoding;
  } cases[] = {
      {"already in its encoding", cat(index1, assumption), cat(index1, assumption)},
      {"an unknown field in an element", nested(2, cat(unknown, fake)), assumption},
      {"an unknown field in a member", nested(2, nested(3, unknown)), assumption},
      {"a member met twice", nested(2, cat(fake, fake)), assumption},
      {"a member replaced", nested(2, cat(nested(2, {}), fake)), assumption},
      {"fields out of order", nested(1, {0x22, 0x01, 'x', 0x12, 0x01, 0x07}), nested(1, {0x12, 0x01, 0x07, 0x22, 0x01, 'x'})},
      {"a zero written out", nested(1, {0x18, 0x00, 0x0A, 0x02, 0x08, 0x00}), nested(1, {0x0A, 0x00})},
      {"a long varint in an element", nested(1, {0x18, 0x81, 0x00}), index1},
      {"a long length of an element", {0x12, 0x82, 0x00, 0x1A, 0x00}, assumption},
      {"a long key of an element", {0x92, 0x00, 0x02, 0x1A, 0x00}, assumption},
      {"a list in pieces", cat(cat(index1, assumption), index1), cat(cat(index1, index1), assumption)},
      {"an element's list in pieces", nested(2, nested(1, cat(cat(index1, assumption), index1))),
       nested(2, nested(1, cat(cat(index1, index1), assumption)))},
      {"an element's composite met twice", nested(2, cat(nested(1, assumption), nested(1, index1))),
       nested(2, nested(1, cat(index1, assumption)))},
      {"a list of an element's list", nested(2, nested(1, nested(2, cat(unknown, fake)))),
       nested(2, nested(1, assumption))},
  };
  for (const auto& c : cases) {
    // Both buffers are copied so that each depth can wrap them again.
    Bytes wire = c.wire, encoding = c.encoding;
    // Depth 1 decodes the body itself, and each later pass puts the element one more list down.
    for (int depth = 1; depth <= 3; ++depth) {
      SCOPED_TRACE(std::string(c.name) + ", depth " + std::to_string(depth));
      auto decoded = pb::decode<pb::CompositeReceipt>(wire);
      ASSERT_TRUE(decoded.ok()) << decoded.error().to_string();
      // The encodings are compared as hex, so a failure prints readable bytes.
      EXPECT_EQ(hex(pb::encode(*decoded)), hex(encoding));
      auto expected = pb::decode<pb::CompositeReceipt>(encoding);
      ASSERT_TRUE(expected.ok()) << expected.error().to_string();
      // Whatever was decoded from the wire must equal what is decoded from its encoding, both as
      // messages and as plain vectors of the two lists.
      EXPECT_TRUE(*decoded == *expected);
      EXPECT_EQ(decoded->segments.to_vector(), expected->segments.to_vector());
      EXPECT_EQ(decoded->assumption_receipts.to_vector(), expected->assumption_receipts.to_vector());
      // One composite receipt further down: assumption_receipts { composite { ... } }.
      wire = nested(2, nested(1, wire));
      encoding = nested(2, nested(1, encoding));
    }
  }
}

// A list moved from is empty, whatever it held: its own encodings, or a view of the buffer
// of the list it was read from.
TEST(PbRepeated, AMovedFromListIsEmpty) {
  const std::vector<pb::Digest> three = {small_digest(), pb::Digest{}, small_digest()};
  // A moved-from list must behave as empty in every accessor, compare unequal to three, encode to
  // nothing, and then take a new element as any list would.
  const auto expect_empty = [&](pb::Repeated<pb::Digest>& list) {
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.begin() == list.end());
    EXPECT_TRUE(list.to_vector().empty());
    EXPECT_TRUE(list == pb::Repeated<pb::Digest>{});
    EXPECT_FALSE(list == pb::Repeated<pb::Digest>(three));
    // With the index at 0 and no digests, the MerkleProof has no field to write.
    EXPECT_EQ(hex(pb::encode(pb::MerkleProof{0, list})), "");
    list.push_back(small_digest());
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list.to_vector(), std::vector<pb::Digest>{small_digest()});
    EXPECT_TRUE(list == pb::Repeated<pb::Digest>(std::vector<pb::Digest>{small_digest()}));
    // One digest gives key 12 and length 0a, followed by the digest's own ten bytes.
    EXPECT_EQ(hex(pb::encode(pb::MerkleProof{0, list})), "12 0a 0a 08 00 01 02 03 04 05 06 7f");
  };
  {
    pb::Repeated<pb::Digest> list(three);
    // Move construction from a list that owns its elements.
    pb::Repeated<pb::Digest> moved(std::move(list));
    EXPECT_EQ(moved.to_vector(), three);
    expect_empty(list);  // NOLINT(bugprone-use-after-move)
  }
  {
    pb::Repeated<pb::Digest> list(three);
    // moved starts with one element, which the move assignment replaces.
    pb::Repeated<pb::Digest> moved(std::vector<pb::Digest>{pb::Digest{}});
    moved = std::move(list);
    EXPECT_EQ(moved.to_vector(), three);
    expect_empty(list);  // NOLINT(bugprone-use-after-move)
  }
  {
    // A proof inside an element of a decoded list: its digests view the list's buffer.
    pb::Receipt receipt;
    // Index 1 of the inner kind makes the receipt composite.
    pb::CompositeReceipt& composite = receipt.inner.emplace().kind.emplace<1>();
    pb::InnerReceipt succinct;
    succinct.kind.emplace<2>().control_inclusion_proof = pb::MerkleProof{5, three};
    composite.assumption_receipts.push_back(succinct);
    auto decoded = pb::decode<pb::Receipt>(pb::encode(receipt));
    ASSERT_TRUE(decoded.ok()) << decoded.error().to_string();
    pb::InnerReceipt element = *std::get<1>(decoded->inner->kind).assumption_receipts.begin();
    pb::Repeated<pb::Digest>& list = std::get<2>(element.kind).control_inclusion_proof->digests;
    pb::Repeated<pb::Digest> moved;
    // Move assignment from a list that is backed by the decoded buffer.
    moved = std::move(list);
    EXPECT_EQ(moved.to_vector(), three);
    expect_empty(list);  // NOLINT(bugprone-use-after-move)
    // A second move, from the list that now holds that view, must keep the digests as well.
    pb::Repeated<pb::Digest> again(std::move(moved));
    EXPECT_EQ(again.to_vector(), three);
    expect_empty(moved);  // NOLINT(bugprone-use-after-move)
  }
}

// Each pass wraps the previous bytes as InnerReceipt { composite { assumption_receipts } }, adding
// two message levels; while lengths fit in one byte, level k is 4k bytes long, and at level 33 the
// lengths 128 and 130 first need two bytes, hence the varint loops.
Bytes composite_chain(int levels) {
  Bytes inner;  // an InnerReceipt without member
  for (int i = 0; i < levels; ++i) {
    // InnerReceipt { composite { assumption_receipts: inner } }
    Bytes composite;
    key(composite, 2, 2);
    uint64_t n = inner.size();
    while (n >= 0x80) {
      composite.push_back(static_cast<uint8_t>(n | 0x80));
      n >>= 7;
    }
    composite.push_back(static_cast<uint8_t>(n));
    composite.insert(composite.end(), inner.begin(), inner.end());
    Bytes wrapped;
    key(wrapped, 1, 2);
    n = composite.size();
    while (n >= 0x80) {
      wrapped.push_back(static_cast<uint8_t>(n | 0x80));
      n >>= 7;
    }
    wrapped.push_back(static_cast<uint8_t>(n));
    wrapped.insert(wrapped.end(), composite.begin(), composite.end());
    inner = std::move(wrapped);
  }
  return inner;
}

// The decode error's text, or "ok".
template <typename M>
std::string decode_error(const Bytes& b) {
  auto r = pb::decode<M>(b);
  return r.ok() ? "ok" : r.error().to_string();
}

TEST(PbDecode, ErrorsNameTheFieldPath) {
  const std::string p = "failed to decode Protobuf message: ";
  // A wrong wire type in the verifier parameters of a segment of a composite receipt.
  const Bytes bad_params = nested(2, nested(1, nested(1, nested(6, {0x0D, 1, 2, 3, 4}))));
  // The lengths 0E, 0C and 0A close exactly around key 08 and ten varint bytes, so the error comes
  // from the varint itself; its last byte, 7F, carries bits beyond 64.
  Bytes long_varint = {0x0A, 0x0E, 0x0A, 0x0C, 0x0A, 0x0A, 0x08};
  for (int i = 0; i < 10; ++i) long_varint.push_back(0xFF);
  long_varint.back() = 0x7F;
  // Key 22 is field 4, length-delimited, holding the single byte FF, which is not valid UTF-8.
  Bytes deep_hello = nested(1, nested(1, {0x22, 0x01, 0xFF}));
  // Each case decodes one message type.
  const struct {
    const char* name;
    // Each entry points to an instantiation of decode_error, so one table can mix message types.
    std::string (*decode)(const Bytes&);
    Bytes bytes;
    std::string expected;
  } table[] = {
      {"wire type in a nested digest", decode_error<pb::Receipt>,
       bad_params,
       p + "Digest.words: SegmentReceipt.verifier_parameters: CompositeReceipt.segments: InnerReceipt.kind: "
           "Receipt.inner: invalid wire type: ThirtyTwoBit (expected LengthDelimited)"},
      {"field number 0", decode_error<pb::Receipt>, {0x00, 0x00},
       p + "invalid tag value: 0"},
      {"key above 32 bits", decode_error<pb::Receipt>,
       {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, p + "invalid key value: 34359738368"},
      {"wire type 6", decode_error<pb::Receipt>, {0x0E},
       p + "invalid wire type value: 6"},
      {"end group without start", decode_error<pb::Receipt>,
       {0x4C}, p + "unexpected end group tag"},
      {"length past the end", decode_error<pb::Receipt>,
       {0x1A, 0x05, 0x01}, p + "Receipt.journal: buffer underflow"},
      {"field past its message", decode_error<pb::Receipt>,
       {0x22, 0x02, 0x0A, 0x02, 0x08, 0x01}, p + "Receipt.metadata: delimited length exceeded"},
      {"hashfn not UTF-8", decode_error<pb::InnerReceipt>,
       nested(2, {0x32, 0x01, 0xC0}),
       p + "SuccinctReceipt.hashfn: InnerReceipt.kind: invalid string value: data is not UTF-8 encoded"},
      {"server pre-release not UTF-8", decode_error<pb::HelloReply>,
       deep_hello,
       p + "SemanticVersion.pre: HelloResult.version: HelloReply.kind: invalid string value: data is not UTF-8 encoded"},
      {"descriptor varint of eleven bytes",
       decode_error<pb::ServerReply>, long_varint,
       p + "PosixIo.fd: OnIoRequest.kind: ClientCallback.kind: ServerReply.kind: invalid varint"},
      {"nesting past 100 levels", decode_error<pb::InnerReceipt>,
       composite_chain(51), "recursion limit reached"},
  };
  for (const auto& c : table) {
    const std::string got = c.decode(c.bytes);
    // For the nesting case, the expected text needs only to appear somewhere in the message; every
    // other case must match the whole message.
    if (std::string(c.name) == "nesting past 100 levels") {
      EXPECT_NE(got.find(c.expected), std::string::npos) << got;
    } else {
      EXPECT_EQ(got, c.expected) << c.name;
    }
  }
  // Fifty nested composites are 100 message levels below the top: accepted.
  EXPECT_TRUE(pb::decode<pb::InnerReceipt>(composite_chain(50)).ok());
}

TEST(PbRoundTrip, ReceiptsOfEveryKindComeBackEqual) {
  for (const Receipt& r : testing::receipts_of_every_kind()) {
    auto m = pb::decode<pb::Receipt>(pb::encode(receipt_to_pb(r)));
    ASSERT_TRUE(m.ok()) << m.error().to_string();
    // receipt_from_pb takes the message by rvalue, hence the move.
    auto back = receipt_from_pb(std::move(*m));
    ASSERT_TRUE(back.ok()) << back.error().to_string();
    EXPECT_EQ(*back, r);
  }
  for (const auto& a : testing::composite_with_assumptions().assumption_receipts) {
    auto m = pb::decode<pb::InnerReceipt>(pb::encode(inner_assumption_receipt_to_pb(a)));
    auto back = inner_assumption_receipt_from_pb(std::move(*m));
    ASSERT_TRUE(back.ok()) << back.error().to_string();
    EXPECT_EQ(*back, a);
  }
  // The third sample receipt becomes the receipt of the ProveInfo.
  const Receipt r = testing::receipts_of_every_kind()[2];
  // A work claim with both members held as values rather than digests, so the full contents must
  // survive the round trip.
  WorkClaim work{MaybePruned<ReceiptClaim>::from_value(testing::rich_claim()),
                 MaybePruned<Work>::from_value(Work{WkprNonce{{1, 2, 3, 4, 5}, 6, 7}, WkprNonce{{1, 2, 3, 4, 5}, 6, 9}, 3})};
  const ProveInfo info{r, GenericReceipt<WorkClaim>{testing::succinct(MaybePruned<WorkClaim>::from_value(work))},
                       SessionStats{3, 4096, 1000, 7, 1ull << 40}};
  auto m = pb::decode<pb::ProveInfo>(pb::encode(prove_info_to_pb(info)));
  auto back = prove_info_from_pb(std::move(*m));
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_EQ(back->receipt, info.receipt);
  EXPECT_EQ(back->work_receipt, info.work_receipt);
  // Compared field by field.
  EXPECT_EQ(back->stats, info.stats);
}

#ifdef ORNIX_PROTOC
// protoc's text form of the bytes decoded as `type` (empty when protoc fails).
std::string protoc_decode(const Bytes& bytes, const std::string& type) {
  // The file name carries the process id, so test processes running at the same time do not share
  // the temporary file.
  const auto file = std::filesystem::temp_directory_path() / ("ornix_pb_" + std::to_string(::getpid()) + ".bin");
  // The temporary ofstream is closed at the end of this statement, which flushes the bytes before
  // protoc reads them.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::filesystem::path schema(ORNIX_MESSAGES_SCHEMA);
  // protoc --decode=pb.<type> reads the binary message from standard input and prints its text
  // form; stderr is merged into the pipe.
  const std::string cmd = std::string(ORNIX_PROTOC) + " --decode=pb." + type + " -I " + schema.parent_path().string() +
                          " " + schema.filename().string() + " < " + file.string() + " 2>&1";
  std::string text;
  FILE* pipe = popen(cmd.c_str(), "r");
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) text.append(buf, n);
  // A nonzero status from pclose makes the result empty, which the callers treat as a failed
  // decode.
  const bool ok = pclose(pipe) == 0;
  std::filesystem::remove(file);
  return ok ? text : "";
}
#endif

TEST(PbSchema, ProtocDecodesWhatWeWrite) {
#ifndef ORNIX_PROTOC
  GTEST_SKIP() << "protoc not found";
#else
  // Every sample receipt must decode under protoc at all; the first sample is then checked for the
  // text of some of its fields.
  for (const Receipt& r : testing::receipts_of_every_kind())
    EXPECT_NE(protoc_decode(pb::encode(receipt_to_pb(r)), "Receipt"), "");
  const std::string receipt = protoc_decode(pb::encode(receipt_to_pb(testing::receipts_of_every_kind()[0])), "Receipt");
  EXPECT_NE(receipt.find("index: 1"), std::string::npos) << receipt;
  EXPECT_NE(receipt.find("hashfn: \"poseidon2\""), std::string::npos);
  EXPECT_NE(receipt.find("journal: \"\\336\\255\\276\\357\\000\""), std::string::npos);

  // Sets values that the presence rules could drop: a zero po2, an empty argument, an empty map
  // key and an empty trace events message, each of which protoc must show.
  pb::ExecutorEnvMessage env;
  env.binary.emplace().kind.emplace<pb::kAssetInline>(Bytes{1, 2});
  env.env_vars = {{"A", "1"}, {"", "empty key"}};
  env.read_fds = {0};
  env.write_fds = {1, 2};
  env.segment_limit_po2 = 0;
  // 2^40, which protoc prints as 1099511627776.
  env.session_limit = 1ull << 40;
  env.args = {"x", ""};
  env.trace_events.emplace();
  env.coprocessor = true;
  env.wkpr_job_id = Bytes(28, 7);
  pb::AssumptionReceiptMessage assumption;
  // Assumption kind 2 holding an inline asset with the encoding of a default Assumption.
  assumption.kind.emplace<2>().kind.emplace<pb::kAssetInline>(assumption_to_pb(Assumption{}));
  env.assumptions.push_back(assumption);
  pb::ServerRequest request;
  // The arguments are positional: the 2 is receipt_kind, and the trailing 22 and true are
  // max_segment_po2 and dev_mode, all looked for in protoc's text below.
  request.kind.emplace<1>(pb::ProveRequest{env, pb::ProverOptsMessage{"poseidon2", false, 2, {small_digest()}, 22, true},
                                           pb::AssetRequest{}});
  const std::string text = protoc_decode(pb::encode(request), "ServerRequest");
  // Substring checks keep the test independent of protoc's field order and layout.
  for (const char* want : {"segment_limit_po2: 0", "session_limit: 1099511627776", "read_fds: 0", "write_fds: 2",
                           "args: \"\"", "trace_events {", "coprocessor: true", "receipt_kind: 2", "dev_mode: true",
                           "max_segment_po2: 22", "key: \"A\"", "value: \"empty key\""})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;

  pb::ServerReply reply;
  pb::ClientCallback cb;
  pb::OnIoRequest io;
  // The OnIoRequest kind 3 holds kind 3, a MemorySet whose address is 16.
  io.kind.emplace<3>().kind.emplace<3>(pb::MemorySet{16, 5, Bytes{1, 2, 3, 4}});
  cb.kind.emplace<1>(io);
  reply.kind.emplace<1>(cb);
  // The reply nests three oneofs deep, and finding addr: 16 shows that protoc resolved every
  // level.
  EXPECT_NE(protoc_decode(pb::encode(reply), "ServerReply").find("addr: 16"), std::string::npos);
#endif
}

}  // namespace
}  // namespace ornix
