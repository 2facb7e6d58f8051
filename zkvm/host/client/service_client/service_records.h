// The JSON records of the remote proving service: the request bodies the client writes and
// the replies it reads. They live in a namespace of their own: the service's SessionStats is
// not the project's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/expected.h"

namespace ornix::vantor_api {

struct ImgUploadRes {
  std::string url;  // where to PUT the program bytes
};

struct UploadRes {
  std::string url;   // where to PUT the data
  std::string uuid;  // the upload's identifier
};

struct CreateSessRes {
  std::string uuid;  // the new session's, or the new Groth16 conversion's, identifier
};

struct SessionStats {
  uint64_t segments = 0;
  uint64_t total_cycles = 0;
  uint64_t cycles = 0;  // the guest's own cycles
  bool operator==(const SessionStats&) const = default;
};

struct SessionStatusRes {
  std::string status;  // "RUNNING", "SUCCEEDED" or a final failure
  std::optional<std::string> receipt_url;
  std::optional<std::string> error_msg;
  std::optional<std::string> state;
  std::optional<double> elapsed_time;
  std::optional<SessionStats> stats;
  bool operator==(const SessionStatusRes&) const = default;
};

struct SnarkStatusRes {
  std::string status;
  std::optional<std::string> output;  // where to GET the Groth16 receipt
  std::optional<std::string> error_msg;
  bool operator==(const SnarkStatusRes&) const = default;
};

// Decoders of whole reply bodies; the error says why the body is not the record.
struct RecordError {
  std::string text;
};
template <typename T>
using Decoded = Expected<T, RecordError>;
Decoded<ImgUploadRes> decode_img_upload_res(std::span<const uint8_t> body);
Decoded<UploadRes> decode_upload_res(std::span<const uint8_t> body);
Decoded<CreateSessRes> decode_create_sess_res(std::span<const uint8_t> body);
Decoded<SessionStatusRes> decode_session_status_res(std::span<const uint8_t> body);
Decoded<SnarkStatusRes> decode_snark_status_res(std::span<const uint8_t> body);

// Compact JSON, members in this order:
// {"img":…,"input":…,"assumptions":[…],"execute_only":…,"exec_cycle_limit":… or null}
std::string session_create_body(const std::string& img, const std::string& input,
                                const std::vector<std::string>& assumptions, bool execute_only,
                                std::optional<uint64_t> exec_cycle_limit);
// {"session_id":…}
std::string snark_create_body(const std::string& session_id);

}  // namespace ornix::vantor_api
