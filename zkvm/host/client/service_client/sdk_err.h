// The error of every remote service client operation. Leaving the client it becomes the
// project's Error: the display text as the outer text, the underlying error (when there is
// one) beneath it.
#pragma once

#include <cstdint>
#include <string>

#include "common/error.h"
#include "common/expected.h"

namespace ornix {

struct SdkErr {
  enum class Kind : uint8_t {
    InternalServerErr,  // a reply status outside 200..299; payload: the reply body
    HttpErr,            // building the HTTP client, sending, receiving, reading or decoding
    HttpHeaderErr,      // the API key is not a valid header value
    MissingApiKey,
    MissingApiUrl,
    FileNotFound,       // raised by no operation of the client
    ReceiptNotFound,    // raised by no operation of the client
  };
  Kind kind = Kind::HttpErr;
  // InternalServerErr: the body; HttpErr: the HTTP client's error text; HttpHeaderErr: the
  // header-value error; FileNotFound: the I/O error text. Never holds the API key; texts from
  // the service are held in their printable form (VantorClient::peer_text).
  std::string payload;
  long status = 0;  // InternalServerErr: the reply's status code

  static SdkErr internal_server(std::string body, long status = 0) {
    return {Kind::InternalServerErr, std::move(body), status};
  }
  static SdkErr http(std::string cause) { return {Kind::HttpErr, std::move(cause)}; }
  static SdkErr header(std::string cause) { return {Kind::HttpHeaderErr, std::move(cause)}; }
  static SdkErr missing_api_key() { return {Kind::MissingApiKey, {}}; }
  static SdkErr missing_api_url() { return {Kind::MissingApiUrl, {}}; }

  // "server error `<body>`" (followed by " (HTTP status <code>)" when the body is empty or the
  // reply is a redirect, which the client does not follow), "HTTP error from libcurl",
  // "HTTP header failed to construct",
  // "missing VANTOR_API_KEY env var", "missing VANTOR_API_URL env var",
  // "failed to find file on disk: <io error>", "Receipt not found".
  std::string display() const;
  // The variant name, with the payload's debug form in parentheses for the variants that have one.
  std::string debug_string() const;
  // The underlying error, when the variant has one (HttpErr, HttpHeaderErr, FileNotFound).
  bool has_cause() const;
  // Error(cause) under the display text, or Error(display) without a cause.
  Error to_error() const;

  bool operator==(const SdkErr&) const = default;
};

template <typename T>
using SdkResult = Expected<T, SdkErr>;

}  // namespace ornix
