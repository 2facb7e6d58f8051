// Immutable bytes with shared ownership: the environment's input and the guest's descriptor 0
// read the same buffer, so an input of gigabytes is held once however many hold it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ornix {

class SharedBytes {
 public:
  SharedBytes() = default;
  // Takes the bytes over without copying them.
  explicit SharedBytes(std::vector<uint8_t> bytes)
      : bytes_(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))) {}

  std::span<const uint8_t> span() const { return bytes_ ? std::span<const uint8_t>(*bytes_) : std::span<const uint8_t>(); }
  operator std::span<const uint8_t>() const { return span(); }
  const uint8_t* data() const { return span().data(); }
  size_t size() const { return span().size(); }
  bool empty() const { return size() == 0; }
  auto begin() const { return span().begin(); }
  auto end() const { return span().end(); }

 private:
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

}  // namespace ornix
