/*
 * Decodes each reply body of the remote service into its record and writes the two JSON request
 * bodies. Each decoder runs the same chain: parse_whole on the bytes, then members_of for one
 * pointer per listed name, then one typed reader per member. The first failure in the chain
 * becomes the RecordError text. Names are listed in the order that the array form of each record
 * uses.
 */
#include "zkvm/host/client/service_client/service_records.h"

#include <array>

#include "common/error.h"
#include "zkvm/host/client/service_client/json_reply.h"

namespace ornix::vantor_api {

namespace {

using namespace json_reply;

// The value of a JsonResult, or its text as the record error.
#define READ(decl, expr)                                                         \
  auto ORNIX_CONCAT_(read_, __LINE__) = (expr);                                  \
  if (!ORNIX_CONCAT_(read_, __LINE__).ok())                                      \
    return RecordError{std::move(ORNIX_CONCAT_(read_, __LINE__)).error().text};  \
  decl = std::move(ORNIX_CONCAT_(read_, __LINE__)).value()

// Lets each decoder pass its fixed name array where record_members takes a span.
template <size_t N>
JsonResult<std::vector<const Json*>> members_of(const Json& value, std::string_view record,
                                                const std::array<std::string_view, N>& names) {
  return record_members(value, record, std::span<const std::string_view>(names));
}

// The nested stats record is read like a top-level one, so it may also be an object or a
// three-value array; all three counts are required.
Decoded<SessionStats> read_session_stats(const Json& value) {
  static constexpr std::array<std::string_view, 3> kNames = {"segments", "total_cycles", "cycles"};
  READ(auto m, members_of(value, "SessionStats", kNames));
  SessionStats s;
  READ(s.segments, required_u64(m[0], kNames[0]));
  READ(s.total_cycles, required_u64(m[1], kNames[1]));
  READ(s.cycles, required_u64(m[2], kNames[2]));
  return s;
}

}  // namespace

Decoded<ImgUploadRes> decode_img_upload_res(std::span<const uint8_t> body) {
  static constexpr std::array<std::string_view, 1> kNames = {"url"};
  // The macro names its temporary after the line number, so each READ needs a line of its own; two
  // on one line would declare the same name twice.
  READ(const Json value, parse_whole(body));
  READ(auto m, members_of(value, "ImgUploadRes", kNames));
  ImgUploadRes r;
  READ(r.url, required_string(m[0], kNames[0]));
  return r;
}

Decoded<UploadRes> decode_upload_res(std::span<const uint8_t> body) {
  static constexpr std::array<std::string_view, 2> kNames = {"url", "uuid"};
  READ(const Json value, parse_whole(body));
  READ(auto m, members_of(value, "UploadRes", kNames));
  UploadRes r;
  READ(r.url, required_string(m[0], kNames[0]));
  READ(r.uuid, required_string(m[1], kNames[1]));
  return r;
}

Decoded<CreateSessRes> decode_create_sess_res(std::span<const uint8_t> body) {
  static constexpr std::array<std::string_view, 1> kNames = {"uuid"};
  READ(const Json value, parse_whole(body));
  READ(auto m, members_of(value, "CreateSessRes", kNames));
  CreateSessRes r;
  READ(r.uuid, required_string(m[0], kNames[0]));
  return r;
}

// The array form ["SUCCEEDED","r",null,null,12.5,[3,3000,2500]] gives status SUCCEEDED,
// receipt_url "r", no error_msg or state, elapsed_time 12.5 and stats {3,3000,2500}; a five-value
// array is refused.
Decoded<SessionStatusRes> decode_session_status_res(std::span<const uint8_t> body) {
  static constexpr std::array<std::string_view, 6> kNames = {"status", "receipt_url",  "error_msg",
                                                             "state",  "elapsed_time", "stats"};
  READ(const Json value, parse_whole(body));
  READ(auto m, members_of(value, "SessionStatusRes", kNames));
  SessionStatusRes r;
  READ(r.status, required_string(m[0], kNames[0]));
  READ(r.receipt_url, optional_string(m[1], kNames[1]));
  READ(r.error_msg, optional_string(m[2], kNames[2]));
  READ(r.state, optional_string(m[3], kNames[3]));
  READ(r.elapsed_time, optional_number(m[4], kNames[4]));
  // Stats that are absent or null leave r.stats empty, but stats that are present and malformed
  // fail the whole reply.
  if (m[5] != nullptr) {
    READ(SessionStats stats, read_session_stats(*m[5]));
    r.stats = stats;
  }
  return r;
}

Decoded<SnarkStatusRes> decode_snark_status_res(std::span<const uint8_t> body) {
  static constexpr std::array<std::string_view, 3> kNames = {"status", "output", "error_msg"};
  READ(const Json value, parse_whole(body));
  READ(auto m, members_of(value, "SnarkStatusRes", kNames));
  SnarkStatusRes r;
  READ(r.status, required_string(m[0], kNames[0]));
  READ(r.output, optional_string(m[1], kNames[1]));
  READ(r.error_msg, optional_string(m[2], kNames[2]));
  return r;
}

std::string session_create_body(const std::string& img, const std::string& input,
                                const std::vector<std::string>& assumptions, bool execute_only,
                                std::optional<uint64_t> exec_cycle_limit) {
  // ordered_json keeps insertion order, which gives the member order the header promises; plain
  // json would sort the keys.
  nlohmann::ordered_json body;
  body["img"] = img;
  body["input"] = input;
  // The array is created first so that an empty list is written as [] rather than null.
  body["assumptions"] = nlohmann::ordered_json::array();
  for (const std::string& id : assumptions) body["assumptions"].push_back(id);
  body["execute_only"] = execute_only;
  // No limit writes "exec_cycle_limit":null, and a limit of 1000 writes 1000.
  body["exec_cycle_limit"] = exec_cycle_limit ? nlohmann::ordered_json(*exec_cycle_limit) : nullptr;
  // Texts that are not valid UTF-8 are written with U+FFFD rather than failing the request.
  return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string snark_create_body(const std::string& session_id) {
  nlohmann::ordered_json body;
  body["session_id"] = session_id;
  // Same compact form and replacement of text that is not valid UTF-8 as the session body.
  return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace ornix::vantor_api
