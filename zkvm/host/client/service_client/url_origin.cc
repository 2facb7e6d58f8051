/*
 * Parses each address with libcurl's URL API and compares scheme, host and port. An address that
 * fails to parse, or lacks any of the three parts, makes the comparison false.
 */
#include "zkvm/host/client/service_client/url_origin.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

namespace ornix {

namespace {

struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin&) const = default;
};

// Copies the part into a std::string and frees libcurl's copy; gives nullopt when libcurl cannot
// supply that part.
std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags) {
  char* value = nullptr;
  if (curl_url_get(u, which, &value, flags) != CURLUE_OK) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

std::optional<Origin> origin_of(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto scheme = part(u.get(), CURLUPART_SCHEME, 0);
  auto host = part(u.get(), CURLUPART_HOST, 0);
  auto port = part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  // The host is lower-cased in ASCII, so hosts that differ only in letter case match.
  for (char& c : *host)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return Origin{*scheme, *host, *port};
}

}  // namespace

bool same_origin(const std::string& a, const std::string& b) {
  const auto oa = origin_of(a);
  const auto ob = origin_of(b);
  return oa && ob && *oa == *ob;
}

}  // namespace ornix
