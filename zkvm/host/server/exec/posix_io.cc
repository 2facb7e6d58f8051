/*
 * Implements the guest's descriptor objects: in-memory readers, the process's standard streams,
 * the bounded journal, the bounded pipe queue and the default descriptor table. Readers return 0
 * once drained. Writers return how many bytes they took. The bounded writers refuse a write whole
 * rather than take part of it.
 */
#include "zkvm/host/server/exec/posix_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ornix {

Result<size_t> GuestWriter::write_vectored(std::span<const std::span<const uint8_t>> buffers) {
  for (std::span<const uint8_t> b : buffers)
    if (!b.empty()) return write(b);
  return size_t{0};
}

Status GuestWriter::write_all(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    ORNIX_ASSIGN_OR_RETURN(size_t n, write(bytes));
    if (n == 0) return Error("failed to write whole buffer");
    // The min guards against a writer that reports more than it was offered, which would otherwise
    // step the span past its end.
    bytes = bytes.subspan(std::min(n, bytes.size()));
  }
  return {};
}

Result<size_t> BytesReader::read(std::span<uint8_t> buf) {
  const size_t n = std::min(buf.size(), bytes_.size() - pos_);
  if (n == 0) return size_t{0};  // either pointer may be null then
  std::memcpy(buf.data(), bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

Result<size_t> StdStreamWriter::write(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return size_t{0};
  for (;;) {
    // A short write is returned as is, and write_all repeats it; only an interrupted call is
    // retried here.
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return Error(std::strerror(errno));
  }
}

Result<size_t> JournalWriter::write(std::span<const uint8_t> bytes) {
  std::lock_guard lock(journal_->mu);
  // The limit is on the total held. With 10 bytes of room left, an 11-byte write is refused and
  // nothing is appended.
  if (journal_->bytes.size() + bytes.size() > limit_) return Error("journal write limit reached");
  journal_->bytes.insert(journal_->bytes.end(), bytes.begin(), bytes.end());
  return bytes.size();
}

Status JournalWriter::flush() {
  // Taking the lock only waits out a write in progress on another thread; written bytes are
  // already in the buffer.
  std::lock_guard lock(journal_->mu);
  return {};
}

Result<size_t> PipeReader::read(std::span<uint8_t> buf) {
  // An empty queue yields 0, the same as the end of the data, even while a writing end still
  // exists.
  const size_t n = std::min(buf.size(), pipe_->bytes.size());
  std::copy_n(pipe_->bytes.begin(), n, buf.begin());
  pipe_->bytes.erase(pipe_->bytes.begin(), pipe_->bytes.begin() + static_cast<ptrdiff_t>(n));
  return n;
}

Result<size_t> PipeWriter::write(std::span<const uint8_t> bytes) {
  if (pipe_->bytes.size() + bytes.size() > GUEST_BUFFER_LIMIT)
    return Error("pipe buffer limit reached: at most " + std::to_string(GUEST_BUFFER_LIMIT) +
                 " bytes may wait unread");
  pipe_->bytes.insert(pipe_->bytes.end(), bytes.begin(), bytes.end());
  return bytes.size();
}

PosixIoTable PosixIoTable::standard() {
  PosixIoTable t;
  t.read_fds.emplace(0, SharedCell<GuestReader>::make<BytesReader>(SharedBytes()));
  t.write_fds.emplace(1, SharedCell<GuestWriter>::make<StdStreamWriter>(1));
  t.write_fds.emplace(2, SharedCell<GuestWriter>::make<StdStreamWriter>(2));
  return t;
}

void PosixIoTable::set_stdin_bytes(SharedBytes bytes) {
  // insert_or_assign replaces any earlier reader, and the new reader starts at the first byte.
  read_fds.insert_or_assign(0, SharedCell<GuestReader>::make<BytesReader>(std::move(bytes)));
}

void PosixIoTable::set_journal_writer(SharedJournal journal) {
  write_fds.insert_or_assign(3, SharedCell<GuestWriter>::make<JournalWriter>(std::move(journal)));
}

}  // namespace ornix
