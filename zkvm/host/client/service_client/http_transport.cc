/*
 * Runs one HTTP exchange on a libcurl easy handle driven by a private multi handle, so the loop
 * here, not libcurl, enforces the deadlines. A Transfer record is shared with the header and body
 * callbacks. The header callback marks the end of the final reply head and starts a fresh deadline
 * for the body. The body callback gathers bytes up to the request's bound. After the loop, the
 * transfer's outcome, the size flag and the status code become either an HttpReply or an error
 * text.
 */
#include "zkvm/host/client/service_client/http_transport.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace ornix {

namespace {

using Clock = std::chrono::steady_clock;

// libcurl's global setup is process-wide; call_once runs it a single time even when several
// threads start exchanges at once.
void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Now plus `ms`, or nothing when there is no time-out or the clock cannot represent the sum.
std::optional<Clock::time_point> deadline_after(std::optional<uint64_t> ms) {
  if (!ms) return std::nullopt;
  const Clock::time_point now = Clock::now();
  // The room left before the clock's maximum decides whether the sum fits; a time-out at or beyond
  // that room gives no deadline rather than an overflowing time point.
  const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
  if (*ms >= uint64_t(room.count())) return std::nullopt;
  return now + std::chrono::milliseconds(int64_t(*ms));
}

// Per-exchange state handed to both callbacks through their user pointer; it lives on the stack of
// http_exchange for the whole transfer.
struct Transfer {
  CURL* easy = nullptr;
  std::optional<uint64_t> timeout_ms;
  uint64_t max_body = 0;
  bool head_done = false;
  bool too_large = false;
  std::optional<Clock::time_point> deadline;  // of the wait now running
  std::vector<uint8_t> body;
};

// libcurl calls this once per header line, including the blank line that closes each head;
// returning n accepts every line.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  const bool blank = (n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n');
  // Only the first blank line after a status of 200 or more ends the reply head, so an interim
  // head does not start the body deadline, and head_done stops any later blank line from
  // restarting it.
  if (blank && !t->head_done) {
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200) {  // an interim 1xx head is not the reply head
      t->head_done = true;
      t->deadline = deadline_after(t->timeout_ms);
    }
  }
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // With max_body 10, a 6-byte chunk followed by a 5-byte chunk fails at the second (6 + 5 = 11 >
  // 10), while a body of exactly max_body bytes is kept; returning fewer bytes than offered makes
  // libcurl abort.
  if (t->body.size() + n > t->max_body) {
    t->too_large = true;
    return 0;  // ends the transfer with a write error
  }
  t->body.insert(t->body.end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + n);
  return n;
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::string header_line(const std::string& name, const std::string& value) {
  // "name;" is how libcurl sends a header with an empty value ("name:" would remove it).
  return value.empty() ? name + ";" : name + ": " + value;
}

}  // namespace

// Headers, options and callbacks are all set before the handle joins the multi handle; the header
// list, error buffer and Transfer must outlive the loop because libcurl keeps pointers to them.
Expected<HttpReply, std::string> http_exchange(const HttpSettings& settings, const HttpRequest& request) {
  global_init_once();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) return std::string("libcurl could not be initialised");
  CURL* c = easy.get();

  curl_slist* raw = nullptr;
  for (const auto& [name, value] : settings.headers) raw = curl_slist_append(raw, header_line(name, value).c_str());
  // Secret headers enter the list only when the request asks for them, so their values are never
  // sent otherwise.
  if (request.send_secret_headers)
    for (const auto& [name, value] : settings.secret_headers)
      raw = curl_slist_append(raw, header_line(name, value).c_str());
  // No content type unless one is asked for, and no "Expect: 100-continue" round trip.
  raw = curl_slist_append(raw, request.content_type.empty() ? "Content-Type:"
                                                             : ("Content-Type: " + request.content_type).c_str());
  raw = curl_slist_append(raw, "Expect:");
  std::unique_ptr<curl_slist, SlistDeleter> headers(raw);

  Transfer t;
  t.easy = c;
  t.timeout_ms = settings.timeout_ms;
  t.max_body = request.max_body_bytes;
  // libcurl writes detail for a failed transfer here; zeroing it first means an empty first byte
  // says there is no detail.
  char errbuf[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // Only http and https are allowed, redirects come back as replies instead of being followed, and
  // each exchange opens a new connection that is not reused.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // NOSIGNAL keeps libcurl from using signals for its own time-outs, which matters in threaded
  // processes.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, settings.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  static const char kEmpty[] = "";
  // libcurl reads the body straight from request.body, so those bytes must stay alive until this
  // function returns; the static empty string gives an empty body a non-null pointer.
  const char* body = request.body.empty() ? kEmpty : reinterpret_cast<const char*>(request.body.data());
  switch (request.method) {
    case HttpRequest::Method::Get:
      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
      break;
    case HttpRequest::Method::Put:
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "PUT");
      // Put names its method and then falls through so it shares the body settings with Post.
      [[fallthrough]];
    case HttpRequest::Method::Post:
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, body);
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
      break;
  }

  curl_multi_add_handle(multi.get(), c);
  // This first deadline covers the wait for the reply head; on_header replaces it once the head is
  // complete.
  t.deadline = deadline_after(settings.timeout_ms);
  int running = 1;
  while (true) {
    // The deadline is checked before each step, so an expired wait ends the exchange even while
    // data keeps arriving; head_done tells which of the two waits ran out.
    if (t.deadline && Clock::now() >= *t.deadline) {
      curl_multi_remove_handle(multi.get(), c);
      return std::string(t.head_done ? "timed out reading the reply body" : "timed out waiting for the reply");
    }
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      curl_multi_remove_handle(multi.get(), c);
      return std::string("libcurl failed to drive the transfer");
    }
    if (running == 0) break;
    // Without a deadline, the poll still wakes at least once per second. With one, it waits no
    // longer than the time left, rounded up: 250.3 ms left gives 251, and a deadline already
    // passed gives 0.
    int wait_ms = 1000;
    if (t.deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*t.deadline - Clock::now()).count();
      wait_ms = int(std::max<int64_t>(0, std::min<int64_t>(left, wait_ms)));
    }
    curl_multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr);
  }

  CURLcode result = CURLE_OK;
  int left = 0;
  // Drains the finished-transfer messages; the DONE result becomes the transfer's outcome.
  while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
    if (msg->msg == CURLMSG_DONE) result = msg->data.result;
  curl_multi_remove_handle(multi.get(), c);
  // The size check comes first because on_body's refusal surfaces as a libcurl write error, and
  // this text says more.
  if (t.too_large)
    return "reply body larger than " + std::to_string(request.max_body_bytes) + " bytes";
  if (result != CURLE_OK)
    return std::string(curl_easy_strerror(result)) + (errbuf[0] != '\0' ? ": " + std::string(errbuf) : "");

  HttpReply reply;
  // Any status, including non-2xx, is returned as a reply; judging it is left to the caller.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  reply.body = std::move(t.body);
  return reply;
}

}  // namespace ornix
