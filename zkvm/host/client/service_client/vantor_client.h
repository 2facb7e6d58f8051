// The blocking client of the remote proving service. Each operation sends one request (the
// upload operations two: one to the service, one to the address it hands out), never retries,
// and fails with an SdkErr. Every request carries "x-ornix-version"; "x-api-key" goes only to
// addresses of the service's own origin (scheme, host and port of the base address), so an
// address that a reply names on another host never receives the key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/debug_text.h"
#include "zkvm/host/client/service_client/client_config.h"
#include "zkvm/host/client/service_client/http_transport.h"
#include "zkvm/host/client/service_client/sdk_err.h"
#include "zkvm/host/client/service_client/service_records.h"

namespace ornix {

// Bounds on what the client holds of a reply: JSON records and error texts, and downloads
// (a receipt larger than this is refused rather than held).
inline constexpr uint64_t kMaxRecordReplyBytes = uint64_t(1) << 20;
inline constexpr uint64_t kMaxDownloadBytes = uint64_t(1) << 30;
// What errors show of a text from the service, and what stands for the API key in it.
inline constexpr std::string_view kMaskedApiKey = "[api key]";

class VantorClient {
 public:
  // Settings from the environment; certificates checked against the system's roots.
  static SdkResult<VantorClient> from_environment(const std::string& version);
  // The same, trusting only the authorities of `ca_file` (a PEM file), for a private service.
  static SdkResult<VantorClient> from_environment(const std::string& version, const std::string& ca_file);
  VantorClient(const ClientConfig& config, const std::string& version, const std::string& ca_file);

  const std::string& base_address() const { return base_; }

  // A text from the service (or an error text that may quote one) as errors show it: every
  // occurrence of the API key replaced by kMaskedApiKey, then printable_text within
  // kMaxPeerTextBytes.
  std::string peer_text(std::string_view text) const;

  // GET base/images/upload/<id>; 204: the service holds the image already; else PUT the bytes
  // to the reply's "url".
  SdkResult<void> upload_image(const std::string& image_id, std::span<const uint8_t> program) const;
  // GET base/<route>/upload, route "inputs" or "receipts".
  SdkResult<vantor_api::UploadRes> request_upload_url(const std::string& route) const;
  // PUT of the bytes as they are, without a content type.
  SdkResult<void> upload_to_url(const std::string& url, std::span<const uint8_t> body) const;
  SdkResult<std::string> upload_input_data(std::span<const uint8_t> data) const;
  SdkResult<std::string> upload_assumption_receipt(std::span<const uint8_t> data) const;
  // POST base/sessions/create; the session id.
  SdkResult<std::string> open_session(const std::string& image_id, const std::string& input_id,
                                      const std::vector<std::string>& assumption_ids, bool execute_only,
                                      std::optional<uint64_t> cycle_limit) const;
  SdkResult<vantor_api::SessionStatusRes> fetch_session_status(const std::string& session_id) const;
  // POST base/snark/create; the snark id.
  SdkResult<std::string> request_snark(const std::string& session_id) const;
  SdkResult<vantor_api::SnarkStatusRes> fetch_snark_status(const std::string& snark_id) const;
  // GET url; the whole body whatever the status.
  SdkResult<std::vector<uint8_t>> download_url(const std::string& url) const;

 private:
  SdkResult<HttpReply> send(HttpRequest request) const;
  // A reply of status 200..299 decoded as the record, another status as InternalServerErr.
  template <typename T>
  SdkResult<T> record(const HttpReply& reply, vantor_api::Decoded<T> (*decode)(std::span<const uint8_t>)) const;
  SdkResult<std::string> upload_to_route(const std::string& route, std::span<const uint8_t> data) const;
  SdkErr server_error(const HttpReply& reply) const;

  std::string base_;
  std::string api_key_;
  HttpSettings http_;
};

}  // namespace ornix
