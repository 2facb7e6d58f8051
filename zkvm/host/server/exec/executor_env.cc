/*
 * Builds the environment of a guest run. A builder collects input bytes in the word encoding
 * alongside an ExecutorEnv with fresh shared tables. build hands both over together, points
 * descriptor 0 at the input and reads two process variables. The same file makes and removes the
 * temporary directories that segment files may go to, and resolves a SegmentPath to a directory
 * string. The builder can be reused, because build leaves it with a new default environment and
 * empty input.
 */
#include "zkvm/host/server/exec/executor_env.h"

#include <stdlib.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/utf8.h"

namespace ornix {

Result<std::shared_ptr<TempDir>> TempDir::create(std::string_view prefix) {
  std::error_code ec;
  // temp_directory_path reports failure through ec instead of throwing; on failure the base falls
  // back to /tmp.
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string templ = (base / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the six X characters of templ in place, so afterwards templ is the path of
  // the directory it created.
  if (::mkdtemp(templ.data()) == nullptr)
    return Error(std::string(std::strerror(errno))).with_context("cannot create a temporary directory in " +
                                                                 base.string());
  return std::shared_ptr<TempDir>(new TempDir(std::move(templ)));
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string segment_dir_path(const SegmentPath& path) {
  if (const auto* owned = std::get_if<std::string>(&path)) return *owned;
  if (const auto* temp = std::get_if<std::shared_ptr<TempDir>>(&path)) return (*temp)->path();
  return {};
}

ExecutorEnv default_executor_env() {
  ExecutorEnv env;
  // Each call makes new cells, so two environments made by it share no table.
  env.posix_io = SharedCell<PosixIoTable>::make(PosixIoTable::standard());
  env.slice_io = SharedCell<SliceIoTable>::make();
  env.assumptions = SharedCell<std::vector<AssumptionReceipt>>::make();
  return env;
}

ExecutorEnvBuilder::ExecutorEnvBuilder() : env_(default_executor_env()) {}

// The words go in as little-endian bytes in one block: a copy on little-endian hosts. Growing
// by resize keeps the vector's geometric growth across many writes.
void ExecutorEnvBuilder::append_words(std::span<const uint32_t> words) {
  const size_t start = input_.size();
  input_.resize(start + 4 * words.size());
  uint8_t* out = input_.data() + start;
  if constexpr (std::endian::native == std::endian::little) {
    // The emptiness check keeps a possibly null data pointer out of memcpy.
    if (!words.empty()) std::memcpy(out, words.data(), 4 * words.size());
  } else {
    for (uint32_t w : words)
      for (int k = 0; k < 4; ++k) *out++ = static_cast<uint8_t>(w >> (8 * k));
  }
}

void ExecutorEnvBuilder::append_byte_vector(std::span<const uint8_t> bytes) {
  const size_t at = input_.size();
  input_.resize(at + 4 * (1 + bytes.size()));  // zero-filled: each byte's three upper bytes
  uint8_t* out = input_.data() + at;
  const uint64_t count = bytes.size();
  // The length word is written little-endian whatever the host: the two bytes AB CD give 12 bytes,
  // 02 00 00 00, AB 00 00 00, CD 00 00 00.
  for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(count >> (8 * k));
  for (size_t i = 0; i < bytes.size(); ++i) out[4 * (i + 1)] = bytes[i];
}

Result<uint32_t> parse_keccak_po2(std::string_view text) {
  std::string_view digits = text;
  // The '+' is stripped before the checks, so "+16" reads as 16, while "+" alone leaves no digits
  // and reports an invalid digit.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (text.empty()) return Error("cannot parse integer from empty string");
  if (digits.empty()) return Error("invalid digit found in string");
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return Error("invalid digit found in string");
    value = value * 10 + uint64_t(c - '0');
    // Checked after each digit, so the value never gets more than one digit past 32 bits and
    // cannot overflow the 64-bit accumulator.
    if (value > 0xFFFFFFFFull) return Error("number too large to fit in target type");
  }
  if (value < 14 || value > 18)
    return Error("invalid keccak po2 " + std::to_string(value) + ". Expected range: 14..=18");
  return static_cast<uint32_t>(value);
}

Result<ExecutorEnv> ExecutorEnvBuilder::build() {
  // env_ is reset right after the move, so the builder is fresh whether or not build succeeds
  // below.
  ExecutorEnv env = std::move(env_);
  env_ = default_executor_env();
  env.input = SharedBytes(std::move(input_));
  input_ = std::vector<uint8_t>();
  // With no input, descriptor 0 stays the empty reader of the default table.
  if (!env.input.empty()) env.posix_io.borrow_mut()->set_stdin_bytes(env.input);
  // An empty setting is no setting, as the server kinds have it (their message sends no path).
  if (!env.pprof_out) {
    if (auto out = utf8_env("ORNIX_PPROF_OUT"); out && !out->empty()) env.pprof_out = std::move(out);
  }
  if (auto po2 = utf8_env("ORNIX_KECCAK_PO2")) {
    // A malformed or out-of-range value fails the whole build; for example "20" gives the 14..=18
    // range error.
    ORNIX_ASSIGN_OR_RETURN(uint32_t value, parse_keccak_po2(*po2));
    env.keccak_max_po2 = value;
  }
  return env;
}

}  // namespace ornix
