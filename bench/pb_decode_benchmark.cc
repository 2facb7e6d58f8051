// Decoding a receipt of the client-server protocol whose payload, 8192 segment receipts of
// 4 KiB seals (about 32 MiB), sits `depth` composite receipts deep: at depth 1 the segments
// are the receipt's own composite's, at depth d each composite above them holds the next one
// as its only assumption receipt. The payload is the same at every depth, and so should be the
// cost of decoding it. Bytes processed are the encoded receipt's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>

#include "zkvm/host/protos/receipt_messages.h"

namespace ornix {
namespace {

// A length-delimited field: its key, the body's length and the body.
pb::Bytes field(uint32_t number, const pb::Bytes& body) {
  pb::Bytes out;
  pb::VecSink s{out};
  pb::put_key(s, number, pb::WireType::LengthDelimited);
  s.varint(body.size());
  s.raw(body.data(), body.size());
  return out;
}

pb::Digest digest(uint32_t k) { return pb::Digest{{k, 1, 2, 3, 4, 5, 6, 7}}; }
pb::MaybePruned pruned(uint32_t k) {
  pb::MaybePruned m;
  m.kind.emplace<2>(digest(k));
  return m;
}

// Receipt { inner: InnerReceipt { composite: ... } } with the segments `depth` composites deep.
pb::Bytes nested_receipt(int depth) {
  pb::CompositeReceipt payload;
  for (uint32_t i = 0; i < 8192; ++i) {
    pb::SegmentReceipt s;
    s.version = pb::CompatVersion{0};
    s.seal = pb::Bytes(4096, static_cast<uint8_t>(i));
    s.index = i;
    s.hashfn = "poseidon2";
    s.claim = pb::ReceiptClaim{pruned(1), pruned(2), std::nullopt, pruned(3), pruned(4)};
    s.claim->exit_code.emplace().kind.emplace<1>(0);
    s.verifier_parameters = digest(5);
    payload.segments.push_back(s);
  }
  payload.verifier_parameters = digest(6);
  pb::Bytes inner = field(1, pb::encode(payload));  // InnerReceipt.composite
  for (int level = 1; level < depth; ++level) {
    // InnerReceipt { composite { assumption_receipts: inner, verifier_parameters } }
    pb::Bytes composite = field(2, inner);
    const pb::Bytes parameters = field(3, pb::encode(digest(7)));
    composite.insert(composite.end(), parameters.begin(), parameters.end());
    inner = field(1, composite);
  }
  return field(2, inner);  // Receipt.inner
}

const pb::Bytes& receipt_at_depth(int depth) {
  static std::map<int, pb::Bytes> made;
  auto it = made.find(depth);
  if (it == made.end()) it = made.emplace(depth, nested_receipt(depth)).first;
  return it->second;
}

void BM_PbDecodeNestedReceipt(benchmark::State& state) {
  const pb::Bytes& frame = receipt_at_depth(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto receipt = pb::decode_message<pb::Receipt>(frame);
    if (!receipt) state.SkipWithError("the receipt does not decode");
    benchmark::DoNotOptimize(receipt);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}
BENCHMARK(BM_PbDecodeNestedReceipt)->ArgName("depth")->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ornix
