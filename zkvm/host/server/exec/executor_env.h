// Everything a guest run receives from its host besides the program: input, file
// descriptors, named channels, arguments, environment variables, assumptions, trace
// callbacks, limits and output paths. Built with an ExecutorEnvBuilder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <tuple>
#include <variant>
#include <vector>

#include "binfmt/wkpr_nonce.h"
#include "circuit-rv32im/execute/trace.h"
#include "common/error.h"
#include "common/temp_dir_registry.h"
#include "core/digest.h"
#include "zkvm/codec/rpc_bytes.h"
#include "zkvm/codec/word_codec.h"
#include "zkvm/host/server/exec/keccak_request.h"
#include "zkvm/host/server/exec/posix_io.h"
#include "zkvm/host/server/exec/shared_bytes.h"
#include "zkvm/host/server/exec/shared_cell.h"

namespace ornix {

// A named host channel: every channel becomes a guest syscall of the same name.
class SliceIoHandler {
 public:
  virtual ~SliceIoHandler() = default;
  virtual Result<std::vector<uint8_t>> handle_io(std::string_view channel,
                                                 std::span<const uint8_t> request) = 0;
};

struct SliceIoTable {
  std::map<std::string, SharedCell<SliceIoHandler>> channels;  // registered in name order
};

// Receives the Keccak proving requests of the guest.
class CoprocessorCallback {
 public:
  virtual ~CoprocessorCallback() = default;
  virtual Status prove_keccak(const ProveKeccakRequest& request) = 0;
};

// A uniquely named temporary directory, removed with everything in it by its last holder, or
// by the process when it ends on a signal, a fatal stop or exit() (temp_dir_registry.h).
class TempDir {
 public:
  // Under the system's temporary directory, named `prefix` and six random characters.
  static Result<std::shared_ptr<TempDir>> create(std::string_view prefix = "ornix-segments");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  explicit TempDir(std::string path) : path_(std::move(path)), registration_(path_) {}
  std::string path_;
  TempDirRegistration registration_;
};

// Where segment files go: nowhere chosen yet, a directory of the caller's, or a shared
// temporary directory.
using SegmentPath = std::variant<std::monostate, std::string, std::shared_ptr<TempDir>>;
// The directory's path ("" when none is chosen).
std::string segment_dir_path(const SegmentPath& path);

struct ExecutorEnv {
  std::optional<uint64_t> session_limit;  // user cycles of the whole run
  std::optional<WkprNonce> work_nonce;    // base of each segment's nonce (its segment is ignored)
  std::vector<std::string> args;
  SharedBytes input;                      // the contents of descriptor 0 once built (shared with it)
  rv32im::TraceCallbacks trace;
  std::optional<std::string> pprof_out;
  SegmentPath segment_path;
  std::optional<uint32_t> keccak_max_po2;     // 17 when absent
  std::optional<uint32_t> segment_limit_po2;  // 20 when absent
  std::map<std::string, std::string> env_vars;
  SharedCell<PosixIoTable> posix_io;
  SharedCell<SliceIoTable> slice_io;
  SharedCell<std::vector<AssumptionReceipt>> assumptions;
  SharedCell<CoprocessorCallback> coprocessor;  // empty when absent
  std::optional<Digest> input_digest;           // the zero digest when absent
};

// Values that `write` can encode with the word codec.
inline void encode_input(WordWriter& w, std::span<const uint8_t> bytes) { w.bytes(bytes); }
inline void encode_input(WordWriter& w, const std::vector<uint8_t>& bytes) { w.bytes(bytes); }
template <size_t N>
void encode_input(WordWriter& w, const std::array<uint8_t, N>& bytes) {
  w.byte_array(bytes);
}
inline void encode_input(WordWriter& w, uint32_t word) { w.u32(word); }

class ExecutorEnvBuilder {
 public:
  ExecutorEnvBuilder();

  // Appends the value's words (little-endian bytes) to the input. A byte vector is its length
  // word and one word per byte; a fixed byte array one word per byte.
  template <typename T>
  Result<ExecutorEnvBuilder*> write(const T& value) {
    ORNIX_TRY(check_encodable(value));
    if constexpr (std::is_convertible_v<const T&, std::span<const uint8_t>> && !requires { std::tuple_size<T>::value; }) {
      append_byte_vector(value);  // straight into the input, without a word vector between
    } else {
      std::vector<uint32_t> words;
      WordWriter w(words);
      encode_input(w, value);
      append_words(words);
    }
    return this;
  }

  // Makes room for `bytes` bytes of input in all, so that the writes up to that size allocate
  // once.
  void reserve_input(uint64_t bytes) { input_.reserve(static_cast<size_t>(bytes)); }
  // The input written so far (it moves into the environment at build).
  std::span<const uint8_t> input() const { return input_; }

  // The environment under construction, for the fields that have no setter of their own.
  ExecutorEnv& env() { return env_; }

  // Takes the environment out (the builder is left fresh) and completes it: the input (taken
  // over, not copied) and descriptor 0 over the same bytes, ORNIX_PPROF_OUT and ORNIX_KECCAK_PO2 from the process environment.
  Result<ExecutorEnv> build();

 private:
  template <typename T>
  static Status check_encodable(const T& value) {
    if constexpr (requires { value.size(); }) {
      if (uint64_t(value.size()) > 0xFFFFFFFFull)
        return WordCodecError::custom("length " + std::to_string(value.size()) +
                                      " does not fit in 32 bits")
            .to_error();
    }
    return {};
  }
  void append_words(std::span<const uint32_t> words);
  void append_byte_vector(std::span<const uint8_t> bytes);

  ExecutorEnv env_;
  std::vector<uint8_t> input_;  // becomes env.input at build
};

// A fresh environment's fields: the standard descriptors, empty tables.
ExecutorEnv default_executor_env();

// ORNIX_KECCAK_PO2 parsed as Rust parses a u32 ("+16" is 16), then checked against 14..=18.
Result<uint32_t> parse_keccak_po2(std::string_view text);

}  // namespace ornix
