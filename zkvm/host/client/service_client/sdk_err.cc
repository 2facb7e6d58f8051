/*
 * Turns an SdkErr into text in two forms: a display form for people and a debug form that names
 * the variant. It also turns an SdkErr into the project's Error, where the variants with an
 * underlying cause keep the payload as the inner error beneath the display text.
 */
#include "zkvm/host/client/service_client/sdk_err.h"

#include "common/debug_text.h"

namespace ornix {

std::string SdkErr::display() const {
  switch (kind) {
    case Kind::InternalServerErr: {
      // An empty body or a redirect says nothing by its text: the status code tells what happened.
      const bool name_status = status != 0 && (payload.empty() || (status >= 300 && status <= 399));
      return "server error `" + payload + "`" + (name_status ? " (HTTP status " + std::to_string(status) + ")" : "");
    }
    case Kind::HttpErr:
      return "HTTP error from libcurl";
    case Kind::HttpHeaderErr:
      return "HTTP header failed to construct";
    case Kind::MissingApiKey:
      return "missing VANTOR_API_KEY env var";
    case Kind::MissingApiUrl:
      return "missing VANTOR_API_URL env var";
    case Kind::FileNotFound:
      return "failed to find file on disk: " + payload;
    case Kind::ReceiptNotFound:
      return "Receipt not found";
  }
  // Reached only for a kind value outside the enumerators.
  return "HTTP error from libcurl";
}

std::string SdkErr::debug_string() const {
  switch (kind) {
    case Kind::InternalServerErr:
      return "InternalServerErr(" + debug_quoted(payload) + ")";
    case Kind::HttpErr:
      return "HttpErr(" + debug_quoted(payload) + ")";
    case Kind::HttpHeaderErr:
      return "HttpHeaderErr(" + debug_quoted(payload) + ")";
    case Kind::MissingApiKey:
      return "MissingApiKey";
    case Kind::MissingApiUrl:
      return "MissingApiUrl";
    case Kind::FileNotFound:
      return "FileNotFound(" + debug_quoted(payload) + ")";
    case Kind::ReceiptNotFound:
      return "ReceiptNotFound";
  }
  return "HttpErr";
}

bool SdkErr::has_cause() const {
  return kind == Kind::HttpErr || kind == Kind::HttpHeaderErr || kind == Kind::FileNotFound;
}

Error SdkErr::to_error() const {
  if (!has_cause()) return Error(display());
  // An HttpErr with payload "timed out waiting for the reply" becomes that text as the cause,
  // under "HTTP error from libcurl".
  return Error(payload).with_context(display());
}

}  // namespace ornix
