// The guest's numbered file descriptors: readers served by SYS_READ, writers served by
// SYS_WRITE and SYS_LOG, the in-memory pipes of SYS_PIPE and the journal writer on 3.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "common/error.h"
#include "zkvm/host/server/exec/shared_bytes.h"
#include "zkvm/host/server/exec/shared_cell.h"

namespace ornix {

// The most the journal may hold.
inline constexpr uint64_t JOURNAL_LIMIT = 104'857'600;
// The most a pipe holds unread and the longest slice-I/O request: the guest chooses these
// sizes, so the host bounds what it allocates for them.
inline constexpr uint64_t GUEST_BUFFER_LIMIT = 104'857'600;

class GuestReader {
 public:
  virtual ~GuestReader() = default;
  // Places bytes at the start of `buf` and returns their count; 0 at the end of the data.
  virtual Result<size_t> read(std::span<uint8_t> buf) = 0;
};

class GuestWriter {
 public:
  virtual ~GuestWriter() = default;
  // The count of bytes taken (possibly fewer than offered).
  virtual Result<size_t> write(std::span<const uint8_t> bytes) = 0;
  virtual Status flush() = 0;
  // Writes only the first non-empty buffer of the list (nothing when all are empty).
  virtual Result<size_t> write_vectored(std::span<const std::span<const uint8_t>> buffers);
  // Repeats write until every byte is taken; a write that takes nothing is an error.
  Status write_all(std::span<const uint8_t> bytes);
};

// An in-memory reader over shared bytes.
class BytesReader final : public GuestReader {
 public:
  explicit BytesReader(SharedBytes bytes) : bytes_(std::move(bytes)) {}
  Result<size_t> read(std::span<uint8_t> buf) override;

 private:
  SharedBytes bytes_;
  size_t pos_ = 0;
};

// The process's standard output (fd 1) or standard error (fd 2), unbuffered.
class StdStreamWriter final : public GuestWriter {
 public:
  explicit StdStreamWriter(int fd) : fd_(fd) {}
  Result<size_t> write(std::span<const uint8_t> bytes) override;
  Status flush() override { return {}; }

 private:
  int fd_;
};

// The run's journal: written by descriptor 3 on the run's thread, read by the segment
// thread, so it is guarded by a mutex.
struct JournalBuffer {
  std::mutex mu;
  std::vector<uint8_t> bytes;
};
using SharedJournal = std::shared_ptr<JournalBuffer>;

// A write either is taken whole or, past the limit, refused with "journal write limit reached".
class JournalWriter final : public GuestWriter {
 public:
  explicit JournalWriter(SharedJournal journal, uint64_t limit = JOURNAL_LIMIT)
      : journal_(std::move(journal)), limit_(limit) {}
  Result<size_t> write(std::span<const uint8_t> bytes) override;
  Status flush() override;

 private:
  SharedJournal journal_;
  uint64_t limit_;
};

// A first-in first-out byte queue with a reading and a writing end.
struct PipeBuffer {
  std::deque<uint8_t> bytes;
};
class PipeReader final : public GuestReader {
 public:
  explicit PipeReader(std::shared_ptr<PipeBuffer> pipe) : pipe_(std::move(pipe)) {}
  Result<size_t> read(std::span<uint8_t> buf) override;

 private:
  std::shared_ptr<PipeBuffer> pipe_;
};
// Takes every byte offered, up to GUEST_BUFFER_LIMIT bytes unread ("pipe buffer limit reached").
class PipeWriter final : public GuestWriter {
 public:
  explicit PipeWriter(std::shared_ptr<PipeBuffer> pipe) : pipe_(std::move(pipe)) {}
  Result<size_t> write(std::span<const uint8_t> bytes) override;
  Status flush() override { return {}; }

 private:
  std::shared_ptr<PipeBuffer> pipe_;
};

// Two maps by descriptor; one number may name a reader and a different writer at once.
struct PosixIoTable {
  std::map<uint32_t, SharedCell<GuestReader>> read_fds;
  std::map<uint32_t, SharedCell<GuestWriter>> write_fds;

  // 0: an empty in-memory reader; 1 and 2: the process's standard output and error.
  static PosixIoTable standard();

  // Descriptor 0 becomes an in-memory reader over the bytes (shared, not copied).
  void set_stdin_bytes(SharedBytes bytes);
  // Descriptor 3 becomes a JournalWriter over the buffer.
  void set_journal_writer(SharedJournal journal);
};

}  // namespace ornix
