/*
 * Tests the RPC wire format. It decodes prove-status replies into their success or error text,
 * decodes a succeeded reply carrying statistics and a receipt, and checks the byte layout of prove
 * requests. The helpers write bodies with `ByteWriter`: `status` writes a status variant, an
 * optional payload, then a duration. `reply_text` reduces each reply to one string.
 */
#include "zkvm/codec/rpc_bytes.h"

#include <gtest/gtest.h>

#include "zkvm/codec/receipt_bytes.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using testing::digest_of_byte;

// Decode errors, reply errors and success all become strings, so a table can compare each case
// with one `EXPECT_EQ`.
std::string reply_text(const std::vector<uint8_t>& body) {
  auto reply = deserialize_rpc_reply(body);
  if (!reply.ok()) return reply.error().to_string();
  auto result = rpc_reply_result(std::move(reply).value());
  return result.ok() ? "ok" : result.error().message();
}

std::vector<uint8_t> status(uint32_t kind, std::function<void(ByteWriter&)> payload = nullptr) {
  std::vector<uint8_t> out;
  ByteWriter w(out);
  w.variant(kind);
  if (payload) payload(w);
  // Every status ends with a duration, so a body must go on after any payload.
  w.duration({3, 4});
  return out;
}

TEST(RpcReply, StatusesAndTheirErrors) {
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
    std::string text;
  };
  // Control bytes in text are escaped. Out-of-range status or task-error indexes give range
  // errors. A body that stops early gives an end-of-file error.
  const std::vector<Case> cases = {
      {"running", status(0, [](ByteWriter& w) { w.text("segment 3"); }), "Job is still running: segment 3"},
      {"running, control bytes", status(0, [](ByteWriter& w) { w.text("\x1b]0;x\x07"); }),
       "Job is still running: \\u{1b}]0;x\\u{7}"},
      {"failed", status(2, [](ByteWriter& w) { w.variant(0); w.text("out of \"memory\""); }),
       "Task error: Generic(\"out of \\\"memory\\\"\")"},
      {"timed out", status(3), "TimedOut"},
      {"aborted", status(4), "Aborted"},
      {"status index 5", status(5), "invalid value: integer `5`, expected variant index 0 <= i < 5"},
      {"task error index 1", status(2, [](ByteWriter& w) { w.variant(1); }),
       "invalid value: integer `1`, expected variant index 0 <= i < 1"},
      {"no duration", {3, 0, 0, 0}, "io error: unexpected end of file"},
  };
  for (const Case& c : cases) EXPECT_EQ(reply_text(c.body), c.text) << c.name;
}

// Writes a succeeded reply by hand, then checks that its parts decode in order.
TEST(RpcReply, SucceededCarriesTheReceiptAndStatistics) {
  const Receipt receipt = testing::receipts_of_every_kind()[0];
  std::vector<uint8_t> body;
  ByteWriter w(body);
  w.variant(1);
  w.u64(3);
  w.u64(1000);
  w.u64(4096);
  w.option_tag(true);
  w.bytes(std::vector<uint8_t>{1, 2});
  w.count(2);
  serialize_assumption_receipt(w, AssumptionReceipt{Assumption{digest_of_byte(1), digest_of_byte(2)}});
  serialize_assumption_receipt(w, AssumptionReceipt{InnerReceipt<Unknown>{FakeReceipt<Unknown>{testing::unknown(3)}}});
  const auto receipt_bytes = serialize_receipt(receipt);
  body.insert(body.end(), receipt_bytes.begin(), receipt_bytes.end());
  w.u64(5);
  // 2,500,000,000 ns is over one second, so it carries: 5 s + 2.5 s gives elapsed {7, 500000000}.
  w.u32(2'500'000'000u);

  auto reply = deserialize_rpc_reply(body);
  ASSERT_TRUE(reply.ok()) << reply.error().to_string();
  EXPECT_EQ(reply->elapsed, (Duration{7, 500'000'000}));
  auto result = rpc_reply_result(std::move(reply).value());
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->segments, 3u);
  EXPECT_EQ(result->user_cycles, 1000u);
  EXPECT_EQ(result->total_cycles, 4096u);
  EXPECT_EQ(result->receipt, receipt);
}

// Fields are written in order: image bytes, input bytes, assumption count and receipts, then an
// optional segment limit.
TEST(RpcRequest, Layout) {
  RpcProveRequest request{{0xAA}, {1, 2}, {AssumptionReceipt{Assumption{digest_of_byte(1), digest_of_byte(2)}}}, 20};
  const std::vector<uint8_t> bytes = serialize_rpc_prove_request(request);
  ByteReader r(bytes);
  EXPECT_EQ(*r.bytes(), std::vector<uint8_t>{0xAA});
  EXPECT_EQ(*r.bytes(), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(*r.count(), 1u);
  auto a = deserialize_assumption_receipt(r);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(*a, request.assumptions[0]);
  EXPECT_EQ(*r.option_tag(), true);
  EXPECT_EQ(*r.u32(), 20u);
  EXPECT_EQ(r.remaining(), 0u);

  request.segment_limit_po2.reset();
  request.assumptions.clear();
  // With no assumptions and no limit: one byte with its 8-byte length, two bytes with theirs, an
  // 8-byte count of zero, and a 1-byte empty option tag.
  EXPECT_EQ(serialize_rpc_prove_request(request).size(), 8u + 1 + 8 + 2 + 8 + 1);
}

}  // namespace
}  // namespace ornix
