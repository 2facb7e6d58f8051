// A stand-in for the remote proving service, for tests only: cpp-httplib on 127.0.0.1 (a free
// port), plain HTTP or HTTPS, uploads kept in memory, scripted status replies and downloads.
// Every request is recorded with its headers and body.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace ornix::vantor_fake {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  bool has_header(const std::string& name) const { return headers.count(name) != 0; }
};

struct CannedReply {
  int status = 200;
  std::string body;
};

class FakeService {
 public:
  struct Tls {
    std::string cert_file, key_file;
  };
  // Routes: GET /images/upload/<id> (204 when the image is held, else an upload "url"),
  // GET /inputs/upload and /receipts/upload, PUT /put/<name>, POST /sessions/create,
  // GET /sessions/status/<id>, POST /snark/create, GET /snark/status/<id>, GET /download/<name>.
  explicit FakeService(std::optional<Tls> tls = std::nullopt);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // "http://127.0.0.1:<port>" or "https://…".
  std::string base() const;

  void hold_image(bool held);
  // Status bodies in order (the last one repeats); "{base}" in them becomes base().
  void script_session_statuses(std::vector<std::string> bodies);
  void script_snark_statuses(std::vector<std::string> bodies);
  void set_download(const std::string& name, std::string bytes, int status = 200);
  // A reply for every request whose "METHOD path" starts with `prefix`, before any route.
  void override_route(const std::string& prefix, CannedReply reply);

  std::vector<RecordedRequest> requests() const;
  // The request paths in order, as "METHOD path".
  std::vector<std::string> request_lines() const;
  // Bodies of the PUTs, by name.
  std::map<std::string, std::string> uploads() const;

 private:
  CannedReply answer(const RecordedRequest& r);
  std::string next_status(std::vector<std::string>& script, size_t& served);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::string base_;
  mutable std::mutex mu_;
  bool image_held_ = false;
  std::vector<std::string> session_script_, snark_script_;
  size_t session_served_ = 0, snark_served_ = 0;
  std::map<std::string, CannedReply> downloads_;
  std::vector<std::pair<std::string, CannedReply>> overrides_;
  std::vector<RecordedRequest> requests_;
  std::map<std::string, std::string> uploads_;
  uint64_t uploads_requested_ = 0;
};

// A listening socket on 127.0.0.1 that accepts connections and never answers.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  std::string base() const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A test certificate authority and server certificates made with the openssl command in a
// fresh temporary directory, removed with it.
class TestCertificates {
 public:
  TestCertificates();
  ~TestCertificates();
  const std::string& ca_file() const { return ca_; }
  // A certificate for 127.0.0.1, and one for the host name "other.example".
  FakeService::Tls for_loopback() const { return {dir_ + "/loopback.pem", dir_ + "/loopback.key"}; }
  FakeService::Tls for_other_host() const { return {dir_ + "/other.pem", dir_ + "/other.key"}; }

 private:
  std::string dir_;
  std::string ca_;
};

}  // namespace ornix::vantor_fake
