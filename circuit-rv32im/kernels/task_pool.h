// The kernels' task pool: one worker per hardware thread and a first-in first-out queue,
// created on first use and kept until the process ends. The entry points split their rows
// into one chunk per worker and wait for every chunk.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace ornix::circuit {

class KernelTaskPool {
 public:
  static KernelTaskPool& instance();

  size_t workers() const { return threads_.size(); }
  void submit(std::function<void()> task);

 private:
  explicit KernelTaskPool(size_t workers);
  void work();

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
};

// Runs chunk(begin, end) for consecutive ranges of `size` indices (the last may be shorter)
// that cover [first, last), one task per range, taken by the workers in range order. A task
// whose body throws keeps the exception; after every task has finished, the exception of the
// first failing range (in range order) is rethrown. An empty range submits nothing.
template <class Chunk>
void parallel_chunks(uint64_t first, uint64_t last, uint64_t size, const Chunk& chunk) {
  if (first >= last) return;
  KernelTaskPool& pool = KernelTaskPool::instance();
  size = std::max<uint64_t>(1, size);
  const uint64_t tasks = (last - first + size - 1) / size;
  std::vector<std::exception_ptr> errors(tasks);
  std::latch done(static_cast<std::ptrdiff_t>(tasks));
  for (uint64_t t = 0; t < tasks; ++t) {
    pool.submit([&, t] {
      const uint64_t begin = first + t * size;
      try {
        chunk(begin, std::min(last, begin + size));
      } catch (...) {
        errors[t] = std::current_exception();
      }
      done.count_down();
    });
  }
  done.wait();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

// Runs body(i) for every i in [first, last): ceil(n / W) consecutive indices per task, each
// task in ascending order; a body that throws skips the rest of its task's range.
template <class Body>
void parallel_for(uint64_t first, uint64_t last, const Body& body) {
  if (first >= last) return;
  const uint64_t w = KernelTaskPool::instance().workers();
  parallel_chunks(first, last, (last - first + w - 1) / w, [&](uint64_t begin, uint64_t end) {
    for (uint64_t i = begin; i < end; ++i) body(i);
  });
}

}  // namespace ornix::circuit
