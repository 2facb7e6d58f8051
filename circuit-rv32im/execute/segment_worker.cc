/*
 * Runs a segment body on its own pthread. The body, the receiving end and the outcome live in a
 * heap Shared block that the thread reads and writes. join waits for the thread and then moves
 * that outcome out.
 */
#include "circuit-rv32im/execute/segment_worker.h"

#include <cstring>
#include <exception>

#include "common/fatal.h"

namespace ornix::rv32im {

struct SegmentWorker::Shared {
  Body body;
  SegmentReceiver receiver;
  Outcome outcome;
};

SegmentWorker::SegmentWorker() = default;

SegmentWorker::~SegmentWorker() {
  // Only a started thread that was not yet joined is joined here, and its outcome is discarded.
  if (running()) join();
}

void* SegmentWorker::thread_main(void* arg) {
  Shared& s = *static_cast<Shared*>(arg);
  try {
    s.outcome.status = s.body(s.receiver);
  } catch (...) {
    s.outcome.panicked = true;
  }
  // The receiver is closed after the body returns or throws, so a send that is blocked or comes
  // later returns instead of waiting.
  s.receiver.close();
  return nullptr;
}

void SegmentWorker::start(Body body, SegmentReceiver receiver) {
  if (started_) fatal("segment worker started twice");
  shared_ = std::make_unique<Shared>();
  shared_->body = std::move(body);
  shared_->receiver = std::move(receiver);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 2 << 20 bytes is 2 MiB.
  pthread_attr_setstacksize(&attr, 2 << 20);
  const int rc = pthread_create(&thread_, &attr, &SegmentWorker::thread_main, shared_.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal(std::string("failed to spawn thread: ") + std::strerror(rc));
  started_ = true;
}

SegmentWorker::Outcome SegmentWorker::join() {
  if (!running()) fatal("segment worker joined without a running thread");
  pthread_join(thread_, nullptr);
  joined_ = true;
  // The outcome is moved out; a second join stops the process, since running() is then false.
  return std::move(shared_->outcome);
}

}  // namespace ornix::rv32im
