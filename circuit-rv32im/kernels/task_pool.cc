/*
 * Runs the pool's workers: submit queues a task under the mutex and wakes one worker, and each
 * worker loops forever, sleeping until the queue holds a task and then taking the front one.
 */
#include "circuit-rv32im/kernels/task_pool.h"

namespace ornix::circuit {

KernelTaskPool& KernelTaskPool::instance() {
  // Never destroyed: its workers run until the process ends.
  static KernelTaskPool* pool = new KernelTaskPool(std::max(1u, std::thread::hardware_concurrency()));
  return *pool;
}

KernelTaskPool::KernelTaskPool(size_t workers) {
  threads_.reserve(workers);
  for (size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

void KernelTaskPool::submit(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    queue_.push_back(std::move(task));
  }
  cv_.notify_one();
}

void KernelTaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [this] { return !queue_.empty(); });
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs without the lock held, so other workers can dequeue meanwhile.
    task();
  }
}

}  // namespace ornix::circuit
