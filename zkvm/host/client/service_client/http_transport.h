// One HTTP(S) exchange through libcurl: a fresh connection per request, server certificates
// checked (against the system's roots unless a CA file is named), no redirects followed, and
// two deadlines: one until the reply head arrives, a new one for reading the body.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/expected.h"

namespace ornix {

struct HttpSettings {
  // Default headers (name, value), sent with every request.
  std::vector<std::pair<std::string, std::string>> headers;
  // Secret headers, sent only with requests that ask for them; their values reach no error text.
  std::vector<std::pair<std::string, std::string>> secret_headers;
  // Milliseconds for each wait; absent: waits are unbounded. A wait whose deadline the
  // monotonic clock cannot represent is unbounded too.
  std::optional<uint64_t> timeout_ms;
  // A PEM file of the certificate authorities to trust instead of the system's roots; empty:
  // the system's roots.
  std::string ca_file;
};

struct HttpRequest {
  enum class Method : uint8_t { Get, Put, Post };
  Method method = Method::Get;
  std::string url;
  std::span<const uint8_t> body;  // Put and Post only
  std::string content_type;       // empty: no content-type header
  bool send_secret_headers = false;
  // Replies with longer bodies fail instead of being held.
  uint64_t max_body_bytes = 0;
};

struct HttpReply {
  long status = 0;
  std::vector<uint8_t> body;
};

// Sends the request and reads the whole reply. The error is the HTTP client's text (address,
// connection, TLS, time-out, a body over the bound).
Expected<HttpReply, std::string> http_exchange(const HttpSettings& settings, const HttpRequest& request);

}  // namespace ornix
