// A file descriptor closed with its holder.
#pragma once

#include <unistd.h>

#include <utility>

namespace ornix {

// The sole owner of a descriptor, where -1 means none. It cannot be copied. A move takes over the
// descriptor, release() hands it back without closing it, and move assignment closes the current
// descriptor first.
class OwnedFd {
 public:
  explicit OwnedFd(int fd = -1) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    // On self-assignment, closing first would lose the descriptor.
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace ornix
