/*
 * Implements the remote service calls of VantorClient on top of http_exchange and the record
 * decoders. Every call goes through send, which attaches the API key only when the target shares
 * the base address's origin. Replies then pass through record, which turns a non-2xx status into
 * InternalServerErr and an undecodable body into HttpErr. Peer texts pass through peer_text before
 * entering any error. Uploads take two steps: a GET for an upload URL, then a PUT of the bytes to
 * it.
 */
#include "zkvm/host/client/service_client/vantor_client.h"

#include "common/debug_text.h"
#include "zkvm/host/client/service_client/url_origin.h"

namespace ornix {

namespace {

using Method = HttpRequest::Method;

// Record replies are bounded by kMaxRecordReplyBytes by default; download_url passes its own
// bound.
HttpRequest request(Method method, std::string url, uint64_t max_body = kMaxRecordReplyBytes) {
  HttpRequest r;
  r.method = method;
  r.url = std::move(url);
  r.max_body_bytes = max_body;
  return r;
}

// The view points into text, which must outlive the request; the local body strings in
// open_session and request_snark do.
std::span<const uint8_t> text_bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool is_success(long status) { return status >= 200 && status <= 299; }

}  // namespace

// Masks the API key with kMaskedApiKey and bounds the length by kMaxPeerTextBytes, so no error
// text carries the key back to the caller.
std::string VantorClient::peer_text(std::string_view text) const {
  return printable_text_masking(text, api_key_, kMaskedApiKey, kMaxPeerTextBytes);
}

SdkErr VantorClient::server_error(const HttpReply& reply) const {
  const std::string_view body(reinterpret_cast<const char*>(reply.body.data()), reply.body.size());
  // The status is kept alongside the masked body so display can name it when the body says
  // nothing.
  return SdkErr::internal_server(peer_text(body), reply.status);
}

SdkResult<VantorClient> VantorClient::from_environment(const std::string& version) {
  // An empty CA file selects the system's roots.
  return from_environment(version, "");
}

SdkResult<VantorClient> VantorClient::from_environment(const std::string& version, const std::string& ca_file) {
  ORNIX_ASSIGN_OR_RETURN(const ClientConfig config, client_config_from_environment());
  return VantorClient(config, version, ca_file);
}

VantorClient::VantorClient(const ClientConfig& config, const std::string& version, const std::string& ca_file)
    : base_(config.base_address), api_key_(config.api_key) {
  // The key is a secret header, so only same-origin requests carry it; the version header goes
  // with every request.
  http_.secret_headers = {{"x-api-key", config.api_key}};
  http_.headers = {{"x-ornix-version", version}};
  http_.timeout_ms = config.timeout_ms;
  http_.ca_file = ca_file;
}

SdkResult<HttpReply> VantorClient::send(HttpRequest r) const {
  // Set here on every request, replacing any caller value, so a PUT to an upload URL on another
  // host carries no key.
  r.send_secret_headers = same_origin(base_, r.url);
  auto reply = http_exchange(http_, r);
  // The transport text also goes through peer_text, since libcurl's error buffer may quote what
  // the server sent.
  if (!reply) return SdkErr::http(peer_text(reply.error()));
  return std::move(reply).value();
}

template <typename T>
SdkResult<T> VantorClient::record(const HttpReply& reply,
                                  vantor_api::Decoded<T> (*decode)(std::span<const uint8_t>)) const {
  // The status is checked before decoding, so an error reply is reported by its body rather than
  // as an undecodable record.
  if (!is_success(reply.status)) return server_error(reply);
  auto decoded = decode(reply.body);
  if (!decoded) return SdkErr::http("reply body not decodable: " + peer_text(decoded.error().text));
  return std::move(decoded).value();
}

SdkResult<void> VantorClient::upload_image(const std::string& image_id, std::span<const uint8_t> program) const {
  ORNIX_ASSIGN_OR_RETURN(const HttpReply reply, send(request(Method::Get, base_ + "/images/upload/" + image_id)));
  // A 204 reply ends the call with success and no upload; any other status goes on through record.
  if (reply.status == 204) return {};
  ORNIX_ASSIGN_OR_RETURN(const vantor_api::ImgUploadRes where, record(reply, vantor_api::decode_img_upload_res));
  return upload_to_url(where.url, program);
}

SdkResult<vantor_api::UploadRes> VantorClient::request_upload_url(const std::string& route) const {
  ORNIX_ASSIGN_OR_RETURN(const HttpReply reply, send(request(Method::Get, base_ + "/" + route + "/upload")));
  return record(reply, vantor_api::decode_upload_res);
}

SdkResult<void> VantorClient::upload_to_url(const std::string& url, std::span<const uint8_t> body) const {
  HttpRequest r = request(Method::Put, url);
  r.body = body;
  ORNIX_ASSIGN_OR_RETURN(const HttpReply reply, send(std::move(r)));
  if (!is_success(reply.status)) return server_error(reply);
  return {};
}

SdkResult<std::string> VantorClient::upload_to_route(const std::string& route, std::span<const uint8_t> data) const {
  // The uuid is returned only after the PUT has succeeded.
  ORNIX_ASSIGN_OR_RETURN(const vantor_api::UploadRes where, request_upload_url(route));
  ORNIX_TRY(upload_to_url(where.url, data));
  return where.uuid;
}

SdkResult<std::string> VantorClient::upload_input_data(std::span<const uint8_t> data) const {
  return upload_to_route("inputs", data);
}

SdkResult<std::string> VantorClient::upload_assumption_receipt(std::span<const uint8_t> data) const {
  return upload_to_route("receipts", data);
}

SdkResult<std::string> VantorClient::open_session(const std::string& image_id, const std::string& input_id,
                                                  const std::vector<std::string>& assumption_ids, bool execute_only,
                                                  std::optional<uint64_t> cycle_limit) const {
  const std::string body =
      vantor_api::session_create_body(image_id, input_id, assumption_ids, execute_only, cycle_limit);
  HttpRequest r = request(Method::Post, base_ + "/sessions/create");
  r.body = text_bytes(body);
  r.content_type = "application/json";
  ORNIX_ASSIGN_OR_RETURN(const HttpReply reply, send(std::move(r)));
  ORNIX_ASSIGN_OR_RETURN(const vantor_api::CreateSessRes created, record(reply, vantor_api::decode_create_sess_res));
  return created.uuid;
}

SdkResult<vantor_api::SessionStatusRes> VantorClient::fetch_session_status(const std::string& session_id) const {
  ORNIX_ASSIGN_OR_RETURN(const HttpReply reply, send(request(Method::Get, base_ + "/sessions/status/" + session_id)));
  return record(reply, vantor_api::decode_session_status_res);
}

SdkResult<std::string> VantorClient::request_snark(const std::string& session_id) const {
  const std::string body = vantor_api::snark_create_body(session_id);
  HttpRequest r = request(Method::Post, base_ + "/snark/create");
  r.body = text_bytes(body);
  r.content_type = "application/json";
  ORNIX_ASSIGN_OR_RETURN(const HttpReply reply, send(std::move(r)));
  // The snark creation reply shares CreateSessRes's shape; its uuid identifies the conversion.
  ORNIX_ASSIGN_OR_RETURN(const vantor_api::CreateSessRes created, record(reply, vantor_api::decode_create_sess_res));
  return created.uuid;
}

SdkResult<vantor_api::SnarkStatusRes> VantorClient::fetch_snark_status(const std::string& snark_id) const {
  ORNIX_ASSIGN_OR_RETURN(const HttpReply reply, send(request(Method::Get, base_ + "/snark/status/" + snark_id)));
  return record(reply, vantor_api::decode_snark_status_res);
}

SdkResult<std::vector<uint8_t>> VantorClient::download_url(const std::string& url) const {
  // Downloads use the bound kMaxDownloadBytes instead of the record bound.
  ORNIX_ASSIGN_OR_RETURN(HttpReply reply, send(request(Method::Get, url, kMaxDownloadBytes)));
  return std::move(reply.body);
}

}  // namespace ornix
