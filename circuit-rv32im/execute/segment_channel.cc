/*
 * Implements the bounded channel. Both ends share one state block guarded by a mutex, and one
 * condition variable is notified on every change: a push, a pop, or either end closing. Closing an
 * end also resets that end's pointer, so any later call on that end returns at once.
 */
#include "circuit-rv32im/execute/segment_update.h"

namespace ornix::rv32im {

std::pair<SegmentChannel::Sender, SegmentChannel::Receiver> SegmentChannel::create(size_t capacity) {
  auto state = std::make_shared<SegmentChannelState>();
  // A capacity of zero is raised to one; otherwise the wait in send could never see room.
  state->capacity = capacity == 0 ? 1 : capacity;
  Sender s;
  Receiver r;
  s.state_ = state;
  r.state_ = std::move(state);
  return {std::move(s), std::move(r)};
}

SegmentChannel::Sender& SegmentChannel::Sender::operator=(Sender&& other) noexcept {
  if (this != &other) {
    close();
    // The current end is closed before it takes over the other, so its old channel sees that side
    // as gone.
    state_ = std::move(other.state_);
  }
  return *this;
}

std::optional<SegmentUpdate> SegmentChannel::Sender::send(SegmentUpdate update) {
  if (!state_) return update;
  std::unique_lock lock(state_->mu);
  // Waits for room or for the receiver to close. A closed receiver wins even when there is room,
  // so the update is handed back instead of queued.
  state_->cv.wait(lock, [&] { return !state_->receiver_open || state_->queue.size() < state_->capacity; });
  if (!state_->receiver_open) return update;
  state_->queue.push_back(std::move(update));
  state_->cv.notify_all();
  return std::nullopt;
}

void SegmentChannel::Sender::close() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mu);
    state_->sender_open = false;
  }
  state_->cv.notify_all();
  state_.reset();
}

SegmentChannel::Receiver& SegmentChannel::Receiver::operator=(Receiver&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

std::optional<SegmentUpdate> SegmentChannel::Receiver::recv() {
  if (!state_) return std::nullopt;
  std::unique_lock lock(state_->mu);
  state_->cv.wait(lock, [&] { return !state_->queue.empty() || !state_->sender_open; });
  // Updates already queued are still delivered after the sender closes; nullopt comes only once
  // the sender is closed and the queue is empty.
  if (state_->queue.empty()) return std::nullopt;
  SegmentUpdate update = std::move(state_->queue.front());
  state_->queue.pop_front();
  state_->cv.notify_all();
  return update;
}

void SegmentChannel::Receiver::close() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mu);
    state_->receiver_open = false;
    // Dropping the queue and waking everyone makes a blocked send return its update instead of
    // waiting for room.
    state_->queue.clear();
  }
  state_->cv.notify_all();
  state_.reset();
}

}  // namespace ornix::rv32im
