// Memory image hashing: page digests one by one and batched, and the root recomputation after
// many pages changed.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "binfmt/memory_image.h"
#include "binfmt/merkle_hash.h"

namespace ornix {
namespace {

std::vector<PageRef> random_pages(size_t n) {
  std::mt19937 rng(9);
  std::vector<PageRef> pages;
  for (size_t i = 0; i < n; ++i) {
    PageRef p = PageRef::zeroed();
    for (auto& b : p.make_mut().bytes) b = uint8_t(rng());
    pages.push_back(std::move(p));
  }
  return pages;
}

void BM_PageDigest(benchmark::State& state) {
  auto pages = random_pages(1);
  for (auto _ : state) benchmark::DoNotOptimize(page_digest(*pages[0]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageDigest);

void BM_PageDigestsBatch(benchmark::State& state) {
  auto pages = random_pages(static_cast<size_t>(state.range(0)));
  std::vector<const Page*> ptrs;
  for (auto& p : pages) ptrs.push_back(p.get());
  std::vector<Digest> out(pages.size());
  for (auto _ : state) {
    page_digests(ptrs, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PageDigestsBatch)->Arg(64)->Arg(1024);

// `range(0)` pages spread over the address space set into an image, then the root recomputed:
// the segment thread's work at the end of a segment.
void BM_ImageSetPagesAndUpdate(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  auto pages = random_pages(n);
  std::mt19937 rng(4);
  std::vector<uint32_t> index(n);
  for (auto& p : index) p = rng() % kPageCount;
  for (auto _ : state) {
    MemoryImage image;
    std::vector<std::pair<uint32_t, PageRef>> batch;
    for (size_t i = 0; i < n; ++i) batch.emplace_back(index[i], pages[i]);
    image.set_pages(std::move(batch));
    image.update_digests();
    benchmark::DoNotOptimize(image.image_id());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImageSetPagesAndUpdate)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ornix
