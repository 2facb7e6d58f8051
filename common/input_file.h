// Whole-file reads with the operating system's description of every failure. Only regular
// files are read: a pipe, a device or a directory is refused at once (a FIFO without a writer
// would otherwise block the open for ever, and /dev/zero never ends).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/error.h"

namespace ornix {

// A regular file open for reading, and its size when it was opened.
class InputFile {
 public:
  static Result<InputFile> open(const std::string& path);
  InputFile(InputFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
  InputFile& operator=(InputFile&&) = delete;
  ~InputFile();

  uint64_t size() const { return size_; }
  // Fills `out` with the next bytes. A file that ends before then has changed while being
  // read (it held size() bytes when opened), which is an error.
  Status read_exactly(std::span<uint8_t> out);
  // Reads the next bytes into `out`, as many as one read gives; 0 at the end of the file.
  Result<size_t> read_some(std::span<uint8_t> out);
  // Succeeds when all size() bytes have been read and the file ends there.
  Status expect_end();
  // Fills `out`, whose length is size(), with the whole content.
  Status read_all(std::span<uint8_t> out);

 private:
  InputFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  uint64_t size_ = 0;
};

// The whole content of the regular file at `path`, read to its end: the size the file reports
// is only where the buffer starts, since files of /proc and /sys report 0 or 4096 bytes
// whatever they hold. More than `max_bytes` bytes is an error that names the limit, found
// before anything is read when the reported size already says so, else once the content
// passes the limit (nothing beyond the limit is held in memory).
Result<std::vector<uint8_t>> read_whole_file(const std::string& path, uint64_t max_bytes);

}  // namespace ornix
