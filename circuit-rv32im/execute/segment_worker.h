// The segment thread of a run. The run loop starts it; it is joined either by
// the run loop or, when the run gives it up on an error exit, by the owner of
// this object, whose destructor joins (the run's thread scope).
#pragma once

#include <pthread.h>

#include <functional>
#include <memory>

#include "circuit-rv32im/execute/segment_update.h"
#include "common/error.h"

namespace ornix::rv32im {

class SegmentWorker {
 public:
  // Receives updates until the channel is closed; may stop early with an error.
  using Body = std::function<Status(SegmentReceiver&)>;

  SegmentWorker();
  ~SegmentWorker();
  SegmentWorker(const SegmentWorker&) = delete;
  SegmentWorker& operator=(const SegmentWorker&) = delete;

  // Starts the thread (2 MiB stack); a refused thread stops the process.
  void start(Body body, SegmentReceiver receiver);
  bool running() const { return started_ && !joined_; }

  struct Outcome {
    bool panicked = false;  // the body threw
    Status status;
  };
  // Waits for the thread; the body's result.
  Outcome join();

 private:
  struct Shared;
  static void* thread_main(void* arg);

  pthread_t thread_{};
  bool started_ = false;
  bool joined_ = false;
  std::unique_ptr<Shared> shared_;
};

}  // namespace ornix::rv32im
