// The client's requests and reply handling against the fake service on 127.0.0.1: routes,
// methods, headers and bodies; statuses; time-outs; bounded bodies; TLS trust and host names.
#include <gtest/gtest.h>

#include <string>

#include "zkvm/host/client/service_client/vantor_client.h"
#include "zkvm/host/client/tests/fake_service.h"
#include "zkvm/host/client/tests/scoped_env.h"

namespace ornix {
namespace {

using vantor_fake::FakeService;
using vantor_fake::ScopedEnv;

// A view over the string's bytes with no copy; the string must outlive the request.
std::span<const uint8_t> bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// A distinctive key, so that any request carrying it is easy to spot.
constexpr const char* kKey = "k3y-s3cr3t";

// A client of `base` with the key above and the given time-out setting.
VantorClient client_for(const std::string& base, std::optional<std::string> timeout = std::nullopt,
                        const std::string& ca_file = "") {
  // The environment is set only while from_environment reads it; a nullopt timeout unsets
  // VANTOR_TIMEOUT_MS, so the default applies.
  ScopedEnv env({{"VANTOR_API_URL", base}, {"VANTOR_API_KEY", kKey}, {"VANTOR_TIMEOUT_MS", timeout}});
  auto client = VantorClient::from_environment("3.0.6", ca_file);
  // ADD_FAILURE records the error text and lets the test continue.
  if (!client.ok()) ADD_FAILURE() << client.error().display();
  return std::move(client).value();
}

// Three cases. A held image costs one GET. A fresh image adds the PUT to the url from the reply,
// and the trailing slash of the base still leaves the route "/images/upload/ab12". A 404 with body
// "abc" becomes InternalServerErr carrying status 404, whose display omits the status because the
// body is not empty.
TEST(VantorClient, ImageUpload) {
  FakeService held;
  held.hold_image(true);
  ASSERT_TRUE(client_for(held.base()).upload_image("ab12", bytes("PROGRAM")).ok());
  EXPECT_EQ(held.request_lines(), std::vector<std::string>{"GET /images/upload/ab12"});

  FakeService fresh;
  ASSERT_TRUE(client_for(fresh.base() + "/").upload_image("ab12", bytes("PROGRAM")).ok());
  EXPECT_EQ(fresh.request_lines(), (std::vector<std::string>{"GET /images/upload/ab12", "PUT /put/image-ab12"}));
  // The second request is the PUT to the url the first reply named.
  const auto put = fresh.requests().at(1);
  EXPECT_EQ(put.body, "PROGRAM");
  EXPECT_FALSE(put.has_header("content-type"));
  // Both requests go to the fake's own origin, so both carry the key.
  for (const auto& r : fresh.requests()) {
    EXPECT_EQ(r.headers.at("x-api-key"), kKey);
    EXPECT_EQ(r.headers.at("x-ornix-version"), "3.0.6");
  }

  FakeService missing;
  missing.override_route("GET /images/upload/", {404, "abc"});
  auto failed = client_for(missing.base()).upload_image("ab12", bytes("PROGRAM"));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), SdkErr::internal_server("abc", 404));
  EXPECT_EQ(failed.error().display(), "server error `abc`");
}

// An empty input is still uploaded, as a PUT with body "". Its uuid "input-1" becomes the input of
// the session body, and both POSTs are sent as application/json.
TEST(VantorClient, SessionRequests) {
  FakeService service;
  const VantorClient client = client_for(service.base());
  auto input = client.upload_input_data(bytes(""));
  ASSERT_TRUE(input.ok()) << input.error().display();
  auto session = client.open_session("ab12", *input, {}, false, std::nullopt);
  ASSERT_TRUE(session.ok()) << session.error().display();
  EXPECT_EQ(*session, "session-1");
  auto snark = client.request_snark(*session);
  ASSERT_TRUE(snark.ok());
  EXPECT_EQ(*snark, "snark-1");
  EXPECT_EQ(service.request_lines(), (std::vector<std::string>{"GET /inputs/upload", "PUT /put/input-1",
                                                                "POST /sessions/create", "POST /snark/create"}));
  const auto requests = service.requests();
  EXPECT_EQ(requests[1].body, "");
  EXPECT_EQ(requests[2].body,
            R"({"img":"ab12","input":"input-1","assumptions":[],"execute_only":false,"exec_cycle_limit":null})");
  EXPECT_EQ(requests[2].headers.at("content-type"), "application/json");
  EXPECT_EQ(requests[3].body, R"({"session_id":"session-1"})");
  EXPECT_EQ(requests[3].headers.at("content-type"), "application/json");
}

TEST(VantorClient, RouteAddresses) {
  FakeService service;
  service.script_session_statuses({R"({"status":"RUNNING"})"});
  // Two trailing slashes keep one, so the route holds a doubled slash (which the fake does not
  // know: it answers 404); identifiers go verbatim.
  EXPECT_EQ(client_for(service.base() + "//").fetch_session_status("s-1").error().kind,
            SdkErr::Kind::InternalServerErr);
  // A base with no trailing slash and a base with one slash give the same routes.
  ASSERT_TRUE(client_for(service.base()).fetch_snark_status("n-1").ok());
  ASSERT_TRUE(client_for(service.base() + "/").request_upload_url("receipts").ok());
  EXPECT_EQ(service.request_lines(),
            (std::vector<std::string>{"GET //sessions/status/s-1", "GET /snark/status/n-1", "GET /receipts/upload"}));
  // An empty address passes the settings check but fails in the transport, so the error is HttpErr
  // rather than a server error.
  auto empty = client_for("").fetch_session_status("s-1");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().kind, SdkErr::Kind::HttpErr);
}

// A non-2xx status gives InternalServerErr with the body as payload. A 200 with bad JSON or the
// wrong record gives HttpErr. A body over kMaxRecordReplyBytes gives HttpErr whatever the status:
// the record case is 13 bytes over the bound, since `{"status":"` is 11 bytes and `"}` is 2, and
// the error body is one byte over.
TEST(VantorClient, ReplyFaults) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    SdkErr::Kind kind;
    std::string payload_part;
  };
  const Case cases[] = {
      {"client-error", 401, "bad key", SdkErr::Kind::InternalServerErr, "bad key"},
      {"server-error", 503, "{\"overloaded\":true}", SdkErr::Kind::InternalServerErr, "{\"overloaded\":true}"},
      {"malformed-json", 200, "{\"status\":", SdkErr::Kind::HttpErr, "not decodable"},
      {"wrong-record", 200, "{\"uuid\":\"x\"}", SdkErr::Kind::HttpErr, "missing member \"status\""},
      {"record-over-bound", 200, "{\"status\":\"" + std::string(kMaxRecordReplyBytes, 'R') + "\"}",
       SdkErr::Kind::HttpErr, "reply body larger than"},
      {"error-body-over-bound", 500, std::string(kMaxRecordReplyBytes + 1, 'e'), SdkErr::Kind::HttpErr,
       "reply body larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    // The override prefix matches any session id.
    service.override_route("GET /sessions/status/", {c.status, c.body});
    auto got = client_for(service.base()).fetch_session_status("s-1");
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().kind, c.kind);
    // The substr bounds what the failure message prints of a payload that may be long.
    EXPECT_NE(got.error().payload.find(c.payload_part), std::string::npos) << got.error().payload.substr(0, 200);
  }
}

// download_url returns the body whatever the status, so a 404 with "not here" succeeds.
TEST(VantorClient, DownloadsTakeAnyStatus) {
  FakeService service;
  service.set_download("gone", "not here", 404);
  auto body = client_for(service.base()).download_url(service.base() + "/download/gone");
  ASSERT_TRUE(body.ok()) << body.error().display();
  EXPECT_EQ(std::string(body->begin(), body->end()), "not here");
}

// The key goes to the service's own origin only, never to an address on another host that
// a reply names; the version header goes everywhere.
TEST(VantorClient, KeyStaysWithTheServiceOrigin) {
  // The two fakes differ in port, so `storage` is another origin than `service` even on the same
  // host.
  FakeService service, storage;
  storage.set_download("r", "RECEIPT");
  const VantorClient client = client_for(service.base());
  ASSERT_TRUE(client.download_url(storage.base() + "/download/r").ok());
  ASSERT_TRUE(client.upload_to_url(storage.base() + "/put/x", bytes("DATA")).ok());
  // This download of an unknown name gets a 404 that still counts as success, and it is the only
  // request `service` receives, so at(0) below is this one.
  ASSERT_TRUE(client.download_url(service.base() + "/download/none").ok());
  for (const auto& r : storage.requests()) {
    EXPECT_FALSE(r.has_header("x-api-key")) << r.path;
    EXPECT_EQ(r.headers.at("x-ornix-version"), "3.0.6");
  }
  EXPECT_EQ(service.requests().at(0).headers.at("x-api-key"), kKey);
}

// The silent listener never replies, so the 150 ms and 0 ms settings both time out with the same
// text.
TEST(VantorClient, TimeOuts) {
  vantor_fake::SilentListener silent;
  struct Case {
    const char* timeout;
    std::string text;
  };
  const Case cases[] = {{"150", "timed out waiting for the reply"}, {"0", "timed out waiting for the reply"}};
  for (const Case& c : cases) {
    auto got = client_for(silent.base(), c.timeout).fetch_session_status("s-1");
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), SdkErr::http(c.text));
  }
  // A zero time-out fails at once even when the service would answer.
  FakeService service;
  // No request is recorded at all: the zero time-out fails before the handler ever sees it.
  EXPECT_FALSE(client_for(service.base(), "0").fetch_session_status("s-1").ok());
  EXPECT_TRUE(service.requests().empty());
}

// The first case trusts the test CA's file and succeeds. Without a CA file, the system roots
// refuse the test CA. With the trusted CA, a certificate made only for "other.example" still fails
// the host check for 127.0.0.1.
TEST(VantorClient, Certificates) {
  vantor_fake::TestCertificates certs;
  FakeService loopback(certs.for_loopback());
  FakeService other_name(certs.for_other_host());
  struct Case {
    const char* name;
    std::string base;
    std::string ca_file;
    bool accepted;
    std::string refusal = "";
  };
  const Case cases[] = {
      {"trusted-ca", loopback.base(), certs.ca_file(), true},
      {"system-roots-refuse-the-test-ca", loopback.base(), "", false, "unable to get local issuer certificate"},
      {"certificate-for-another-host", other_name.base(), certs.ca_file(), false,
       "no alternative certificate subject name matches"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // request_upload_url("inputs") serves as a simple GET to test the handshake.
    auto got = client_for(c.base, std::nullopt, c.ca_file).request_upload_url("inputs");
    EXPECT_EQ(got.ok(), c.accepted) << (got.ok() ? "" : got.error().payload);
    if (!c.accepted) {
      EXPECT_EQ(got.error().kind, SdkErr::Kind::HttpErr);
      EXPECT_NE(got.error().payload.find(c.refusal), std::string::npos) << got.error().payload;
    }
  }
  // Only the trusted case reaches the HTTP handler; the refused handshakes record nothing.
  EXPECT_EQ(loopback.requests().size(), 1u);
  EXPECT_TRUE(other_name.requests().empty());
}

}  // namespace
}  // namespace ornix
