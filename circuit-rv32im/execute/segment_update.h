// One finished segment as the run loop hands it to the segment thread, and the
// bounded channel that carries it there.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "binfmt/page.h"
#include "binfmt/wkpr_nonce.h"
#include "circuit-rv32im/execute/machine.h"
#include "core/digest.h"

namespace ornix::rv32im {

struct SegmentUpdate {
  std::optional<WkprNonce> work_nonce;
  std::vector<std::vector<uint8_t>> read_record;
  std::vector<uint32_t> write_record;
  std::optional<std::string> dump_path;  // set only by the error dump
  std::map<uint32_t, PageRef> dirty_pages;
  std::set<uint32_t> touched_nodes;
  Digest input_digest{};
  uint64_t index = 0;
  std::optional<Digest> output_digest;
  uint32_t user_cycles = 0;
  uint32_t paging_cycles = 0;
  uint32_t segment_threshold = 0;  // 0 for the last segment
  uint32_t po2 = 0;
  std::optional<TerminateState> terminate_state;
};

inline constexpr size_t SEGMENT_CHANNEL_CAPACITY = 4;

// A first-in first-out channel of SegmentUpdates with one sending and one
// receiving end. A send waits while the channel is full and gives the update
// back once the receiving end is gone; dropping the sending end closes it.
class SegmentChannel {
 public:
  class Sender;
  class Receiver;
  // The two ends of a new channel.
  static std::pair<Sender, Receiver> create(size_t capacity = SEGMENT_CHANNEL_CAPACITY);

  class Sender {
   public:
    Sender() = default;
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept;
    ~Sender() { close(); }
    // nullopt when sent; the update itself when the receiver is gone.
    std::optional<SegmentUpdate> send(SegmentUpdate update);
    void close();
    explicit operator bool() const { return bool(state_); }

   private:
    friend class SegmentChannel;
    std::shared_ptr<struct SegmentChannelState> state_;
  };

  class Receiver {
   public:
    Receiver() = default;
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept;
    ~Receiver() { close(); }
    // The next update; nullopt once the channel is closed and empty.
    std::optional<SegmentUpdate> recv();
    void close();

   private:
    friend class SegmentChannel;
    std::shared_ptr<struct SegmentChannelState> state_;
  };
};

using SegmentSender = SegmentChannel::Sender;
using SegmentReceiver = SegmentChannel::Receiver;

struct SegmentChannelState {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<SegmentUpdate> queue;
  size_t capacity = SEGMENT_CHANNEL_CAPACITY;
  bool sender_open = true;
  bool receiver_open = true;
};

}  // namespace ornix::rv32im
